// SPDX-License-Identifier: GPL-3.0-or-later
// Log sheet figures: load, save and .xlsx export of realistic logs of
// 100,000 and 1,048,576 rows, against a bare decode of the same file into one
// QString per cell. Every case runs in a child process of its own, so each
// peak resident set (VmHWM) belongs to that case alone.
//
//   bench_logsheet                 all cases, both sizes
//   bench_logsheet 100000          one size
//   bench_logsheet --case NAME --file PATH [--rows N]   one case (used internally)
#include "logexport.h"
#include "logfile.h"
#include "logsheet.h"
#include "recordingprompt.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

long StatusKiB(const char* field)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':')
            value = std::strtol(line + n + 1, nullptr, 10);
    std::fclose(f);
    return value;
}

// A realistic log: the header row, then one measurement every 200 ms.
TLogData MakeLog(int rows)
{
    const TLogData fresh = TLogData::Fresh();
    TLogBuilder b(6, rows, qint64(rows) * 200);
    for (int c = 0; c < 6; ++c) {
        b.SetColWidth(c, fresh.ColWidth(c));
        b.SetCell(0, c, fresh.Cell(0, c));
    }
    char text[32];
    char16_t wide[32];
    auto put = [&](int r, int c, int n) {
        for (int i = 0; i < n; ++i)
            wide[i] = char16_t(static_cast<unsigned char>(text[i]));
        b.SetCell(r, c, std::u16string_view(wide, std::size_t(n)), true);
    };
    unsigned seed = 12345;
    auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    double distance = 25.0;
    for (int r = 1; r < rows; ++r) {
        const long ms = long(r) * 200;
        const long s = ms / 1000;
        const int day = int(1 + (s / 86400) % 28);
        put(r, 0, std::snprintf(text, sizeof text, "%02d.05.2024", day));
        put(r, 1, std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", (s / 3600) % 24, (s / 60) % 60, s % 60));
        const double step = int(rnd() % 200 - 100) / 100.0;
        distance = std::min(std::max(distance + step, 0.0), 50.0);
        put(r, 2, std::snprintf(text, sizeof text, "%.2f", distance));
        put(r, 3, std::snprintf(text, sizeof text, "%s", step >= 0 ? "Up" : "Down"));
        put(r, 4, std::snprintf(text, sizeof text, "%.3f", 0.1 + (rnd() % 900) / 1000.0));
        put(r, 5, std::snprintf(text, sizeof text, "%.1f", 24.0 + (rnd() % 150) / 10.0));
    }
    return b.Finish();
}

// The baseline: the file decoded into one QString per cell, nothing else.
qsizetype BareDecode(const QString& path, QList<QString>& cells)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = f.readAll();
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()) + 1, bytes.size() / 2 - 1);
    qsizetype pos = text.indexOf(QLatin1String("\r\n")) + 2; // past the counts line
    while (pos < text.size()) {
        qsizetype end = text.indexOf(QLatin1String("\r\n"), pos);
        if (end < 0)
            end = text.size();
        if (text[pos] != u'c') {
            const qsizetype a = text.indexOf(QLatin1Char(','), pos);
            const qsizetype b = text.indexOf(QLatin1Char(','), a + 1);
            cells.append(text.mid(b + 1, end - b - 1));
        }
        pos = end + 2;
    }
    return cells.size();
}

void Report(double ms, long base, const char* note = "")
{
    std::printf("RESULT %.1f %ld %ld %s\n", ms, base, StatusKiB("VmHWM"), note);
    std::fflush(stdout);
}

int RunCase(int argc, char** argv)
{
    QString name;
    QString file;
    int rows = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--case"))
            name = QString::fromLocal8Bit(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--file"))
            file = QString::fromLocal8Bit(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--rows"))
            rows = std::atoi(argv[i + 1]);
    }
    QElapsedTimer clock;
    try {
        if (name == QLatin1String("generate")) {
            WriteLogFile(MakeLog(rows), file);
            return 0;
        }
        if (name == QLatin1String("sheet")) {
            // The whole grid as the operator gets it: widgets, model and view.
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            QApplication app(argc, argv);
            TPromptGuard prompt;
            TLogSheet sheet;
            sheet.resize(1342, 662);
            sheet.show();
            QCoreApplication::processEvents();
            const long base = StatusKiB("VmHWM");
            prompt->fileAnswers << file;
            clock.start();
            sheet.OpenClick();
            QCoreApplication::processEvents(); // the grid paints its first rows
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            if (!prompt->boxes.isEmpty()) {
                std::fprintf(stderr, "%s\n", qPrintable(prompt->boxes.first().text));
                return 1;
            }
            Report(ms, base);
            return 0;
        }
        QCoreApplication app(argc, argv);
        const long base = StatusKiB("VmHWM");
        if (name == QLatin1String("decode")) {
            QList<QString> cells;
            clock.start();
            const qsizetype n = BareDecode(file, cells);
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            Report(ms, base, qPrintable(QStringLiteral("%1 cells").arg(n)));
            return 0;
        }
        if (name == QLatin1String("load")) {
            clock.start();
            const TLogData grid = ReadLogFile(file);
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            Report(ms, base, qPrintable(QStringLiteral("%1 cells, %2 pool bytes").arg(grid.CellCount()).arg(grid.PoolBytes())));
            return 0;
        }
        const TLogData grid = ReadLogFile(file);
        if (name == QLatin1String("save")) {
            const QString out = file + QLatin1String(".saved");
            clock.start();
            WriteLogFile(grid, out);
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            const bool same = QFileInfo(out).size() == QFileInfo(file).size();
            QFile::remove(out);
            Report(ms, base, same ? "same size as the source" : "SIZE DIFFERS");
            return 0;
        }
        if (name == QLatin1String("export")) {
            const QString out = file + QLatin1String(".xlsx");
            clock.start();
            ExportLogXlsx(grid, out);
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            const qint64 size = QFileInfo(out).size();
            QFile::remove(out);
            Report(ms, base, qPrintable(QStringLiteral("%1 MB workbook").arg(size / 1e6, 0, 'f', 1)));
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "unknown case\n");
    return 2;
}

struct TResult {
    bool ok = false;
    double ms = 0;
    double baseMiB = 0;
    double peakMiB = 0;
    QString note;
};

TResult Child(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), args);
    p.waitForFinished(-1);
    TResult r;
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("RESULT ")))
            continue;
        const QStringList f = line.split(QLatin1Char(' '));
        r.ok = p.exitCode() == 0 && f.size() >= 4;
        if (r.ok) {
            r.ms = f[1].toDouble();
            r.baseMiB = f[2].toDouble() / 1024;
            r.peakMiB = f[3].toDouble() / 1024;
            r.note = f.mid(4).join(QLatin1Char(' '));
        }
    }
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && !std::strcmp(argv[1], "--case"))
        return RunCase(argc, argv);

    QCoreApplication app(argc, argv);
    QList<int> sizes = {100000, 1048576};
    if (argc > 1)
        sizes = {std::atoi(argv[1])};
    QTemporaryDir dir;
    std::printf("Log sheet benchmark (each case in a child process; peak = VmHWM of that child)\n");
    for (int rows : sizes) {
        const QString file = dir.filePath(QStringLiteral("log%1.log").arg(rows));
        QElapsedTimer gen;
        gen.start();
        QProcess g;
        g.setProcessChannelMode(QProcess::ForwardedChannels);
        g.start(QCoreApplication::applicationFilePath(), {"--case", "generate", "--file", file, "--rows", QString::number(rows)});
        g.waitForFinished(-1);
        if (g.exitCode() != 0) {
            std::printf("could not generate the %d-row log\n", rows);
            return 1;
        }
        std::printf("\n%d rows, 6 columns: %.1f MB file (made in %.1f s)\n", rows, QFileInfo(file).size() / 1e6, gen.elapsed() / 1000.0);
        std::printf("  %-34s %10s %12s %12s  %s\n", "case", "time ms", "base MiB", "peak MiB", "");
        struct {
            const char* name;
            const char* label;
        } cases[] = {
            {"decode", "bare decode, one QString per cell"},
            {"load", "load into the grid storage"},
            {"sheet", "Open in the log sheet (widgets)"},
            {"save", "save (QSaveFile)"},
            {"export", "export .xlsx"},
        };
        for (const auto& c : cases) {
            const TResult r = Child({"--case", c.name, "--file", file});
            if (!r.ok)
                std::printf("  %-34s FAILED\n", c.label);
            else
                std::printf("  %-34s %10.1f %12.1f %12.1f  %s\n", c.label, r.ms, r.baseMiB, r.peakMiB, qPrintable(r.note));
            std::fflush(stdout);
        }
    }
    return 0;
}
