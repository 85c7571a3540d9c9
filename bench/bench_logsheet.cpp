// SPDX-License-Identifier: GPL-3.0-or-later
// Log load, save, export and print at several sizes of a realistic log
// (benchlog.h), each against a simple, honest reference doing the same job:
//
//   load    ReadLogFile (what Open runs)            a straightforward decode: the
//                                                   whole file read at once, each
//                                                   cell line cut and its text kept
//                                                   in storage reserved from the
//                                                   declared counts
//   save    WriteLogFile (Save, Save As)            the same bytes built in one
//                                                   reserved buffer and written
//                                                   through QSaveFile
//   export  ExportLogXlsx (Export)                  libxlsxwriter alone writing the
//                                                   same cells in constant-memory
//                                                   mode
//   print   PrintLog onto a QPrinter printing to    a bare QPdfWriter drawing the
//           PDF, as the log sheet's Print does      same texts in the same page
//                                                   layout (no grid lines)
//
// Each case and its reference run alternately in this process, 1 warm-up +
// 5 runs each; time, the growth of the peak resident memory over the run
// (VmHWM, reset before each run) and, for files written, their size.
//
//   bench_logsheet [--sizes 10000,100000] [--cases load,save,export,print] [--runs N] [--keep]
//
// Sizes are grid rows, the header row included; "1M" is 1,048,576, the
// most a log holds. --keep leaves the files written (the last run's log,
// workbooks and PDFs of each side) in the temporary folder it names. The
// default leaves 1M out (its print takes long):
// `bench_logsheet --sizes 1M` runs it, all cases, 5 runs each.
#include "benchharness.h"
#include "benchlog.h"
#include "logexport.h"
#include "logfile.h"
#include "logprint.h"
#include <QWidget> // syscolors.h uses it
#include "syscolors.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <malloc.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// The references.

// A decoded log as a straightforward reader keeps it: per cell its row,
// column and the end of its text in one UTF-16 pool.
struct TPlainGrid {
    int cols = 0;
    int rows = 0;
    std::vector<std::uint32_t> row;
    std::vector<std::uint16_t> col;
    std::vector<std::uint32_t> end;
    std::u16string pool;
};

// Reads digits at p[i..]; -1 when there are none.
long Digits(std::u16string_view s, std::size_t& i)
{
    if (i >= s.size() || s[i] < u'0' || s[i] > u'9')
        return -1;
    long v = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9')
        v = v * 10 + (s[i++] - u'0');
    return v;
}

// The whole file at once; lines cut at CR LF; the counts line sizes the
// storage; width lines skipped; cell lines "col,row,text" kept.
bool PlainDecode(const QString& path, TPlainGrid& g)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    const std::u16string_view text(reinterpret_cast<const char16_t*>(bytes.constData()), std::size_t(bytes.size() / 2));
    if (text.empty() || text[0] != u'\xFEFF')
        return false;
    std::size_t pos = 1;
    bool counted = false;
    while (pos < text.size()) {
        std::size_t eol = text.find(u'\n', pos);
        if (eol == std::u16string_view::npos)
            eol = text.size();
        const std::u16string_view line = text.substr(pos, (eol > pos && text[eol - 1] == u'\r' ? eol - 1 : eol) - pos);
        pos = eol + 1;
        std::size_t i = 0;
        if (!counted) {
            g.cols = int(Digits(line, i));
            ++i;
            g.rows = int(Digits(line, i));
            const std::size_t cells = std::size_t(g.cols) * std::size_t(g.rows);
            g.row.reserve(cells);
            g.col.reserve(cells);
            g.end.reserve(cells);
            g.pool.reserve(text.size());
            counted = true;
            continue;
        }
        if (!line.empty() && line[0] == u'c')
            continue;
        const long c = Digits(line, i);
        if (c < 0 || i >= line.size() || line[i++] != u',')
            continue;
        const long r = Digits(line, i);
        if (r < 0 || i >= line.size() || line[i++] != u',')
            continue;
        g.pool.append(line.substr(i));
        g.row.push_back(std::uint32_t(r));
        g.col.push_back(std::uint16_t(c));
        g.end.push_back(std::uint32_t(g.pool.size()));
    }
    return counted;
}

// The log file's bytes built in one buffer, written through QSaveFile.
bool PlainWrite(const TLogData& grid, const QString& path)
{
    std::u16string out;
    out.reserve(std::size_t(grid.PoolBytes()) + std::size_t(grid.CellCount()) * 14 + 256);
    auto number = [&](long v) {
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, v).ptr;
        for (const char* d = digits; d < end; ++d)
            out.push_back(char16_t(*d));
    };
    out.push_back(u'\xFEFF');
    number(grid.ColCount());
    out.push_back(u',');
    number(grid.RowCount());
    out.append(u"\r\n");
    for (int c = 0; c < grid.ColCount(); ++c) {
        out.append(u"cw ");
        number(c);
        out.push_back(u',');
        number(grid.ColWidth(c));
        out.append(u"\r\n");
    }
    grid.ForEachCell([&](int r, int c, const TLogCellText& t) {
        number(c);
        out.push_back(u',');
        number(r);
        out.push_back(u',');
        for (qsizetype i = 0; i < t.size; ++i)
            out.push_back(t.At(i));
        out.append(u"\r\n");
    });
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(reinterpret_cast<const char*>(out.data()), qint64(out.size() * 2));
    return f.commit();
}

// libxlsxwriter alone, constant-memory mode, every cell as a string.
bool PlainXlsx(const TLogData& grid, const QString& path)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!workbook)
        return false;
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    std::string utf8;
    grid.ForEachCell([&](int r, int c, const TLogCellText& t) {
        utf8.clear();
        for (qsizetype i = 0; i < t.size; ++i) {
            const char16_t ch = t.At(i);
            if (ch < 0x80) {
                utf8.push_back(char(ch));
            } else if (ch < 0x800) {
                utf8.push_back(char(0xC0 | (ch >> 6)));
                utf8.push_back(char(0x80 | (ch & 0x3F)));
            } else {
                utf8.push_back(char(0xE0 | (ch >> 12)));
                utf8.push_back(char(0x80 | ((ch >> 6) & 0x3F)));
                utf8.push_back(char(0x80 | (ch & 0x3F)));
            }
        }
        worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), utf8.c_str(), nullptr);
    });
    return workbook_close(workbook) == LXW_NO_ERROR;
}

// The printer as the log sheet's Print sets it up for a PDF file.
void SetUpPdfPrinter(QPrinter& printer, const QString& path)
{
    printer.setDocName(QStringLiteral("Log"));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
}

// A bare QPdfWriter drawing the same texts in the same page layout: the
// same font, page, margins and resolution as the printer, the column widths
// given (measured before the clock starts), the header row's texts on top of
// every page, each cell's text at its place, the page number at the foot;
// straightforward calls, nothing cached. No grid lines and no shading, and
// no measuring of the texts: what those cost is the console's, within the
// goal.
bool PlainPdf(const TLogData& grid, const std::vector<double>& widths, const QString& path)
{
    QPrinter like(QPrinter::HighResolution);
    SetUpPdfPrinter(like, path + QLatin1String(".unused"));
    QPdfWriter writer(path);
    writer.setPageLayout(like.pageLayout());
    writer.setResolution(like.resolution());
    writer.setTitle(QStringLiteral("Log"));

    QPainter p;
    if (!p.begin(&writer))
        return false;
    const int resolution = writer.resolution();
    const double scale = resolution / 96.0;
    p.scale(scale, scale);
    const QRectF paint = writer.pageLayout().paintRectPixels(resolution);
    const double pageWidth = paint.width() / scale;
    const double pageHeight = paint.height() / scale;

    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    p.setFont(font);
    const QFontMetricsF fm(font);
    const double rowHeight = std::ceil(fm.height()) + 4;
    const double padding = 4;

    // Column bands across, pages of rows down.
    std::vector<std::pair<int, int>> bands;
    for (int c = 0; c < grid.ColCount();) {
        double used = widths[std::size_t(c)];
        int e = c + 1;
        while (e < grid.ColCount() && used + widths[std::size_t(e)] <= pageWidth)
            used += widths[std::size_t(e++)];
        bands.push_back({c, e});
        c = e;
    }
    const int perPage = std::max(1, int(std::floor(pageHeight / rowHeight)) - 2);
    const int dataRows = std::max(grid.RowCount() - 1, 0);
    const int rowPages = std::max(1, (dataRows + perPage - 1) / perPage);
    const int pages = rowPages * int(bands.size());

    const double baseline = (rowHeight - fm.height()) / 2 + fm.ascent();
    auto drawRow = [&](int row, double y, int c0, int c1) {
        double x = 0;
        for (int c = c0; c < c1; ++c) {
            const TLogCellText t = grid.CellText(row, c);
            if (t.size)
                p.drawText(QPointF(x + padding, y + baseline), t.ToString());
            x += widths[std::size_t(c)];
        }
    };
    int page = 0;
    for (int rp = 0; rp < rowPages; ++rp) {
        const int first = 1 + rp * perPage;
        const int end = std::min(first + perPage, grid.RowCount());
        for (const auto& [c0, c1] : bands) {
            if (page > 0)
                writer.newPage();
            ++page;
            drawRow(0, 0, c0, c1);
            double y = rowHeight;
            for (int r = first; r < end; ++r, y += rowHeight)
                drawRow(r, y, c0, c1);
            p.drawText(QRectF(0, pageHeight - rowHeight, pageWidth, rowHeight), Qt::AlignRight | Qt::AlignVCenter,
                       QStringLiteral("Page %1 of %2").arg(page).arg(pages));
        }
    }
    return p.end();
}

// ---------------------------------------------------------------------------

// Runs work with the peak resident memory reset first; time and the
// growth of the peak over the memory resident at the start.
TFigures Timed(const std::function<bool()>& work, bool& failed)
{
    malloc_trim(0); // what earlier runs freed goes back, so each starts alike
    TPeakMemory peak;
    QElapsedTimer clock;
    clock.start();
    bool ok = false;
    try {
        ok = work();
    } catch (const std::exception& e) {
        std::printf("    failed: %s\n", e.what());
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (!ok)
        failed = true;
    return {{"time ms", ms}, {"peak growth MiB", MiB(peak.GrowthKiB())}};
}

double FileMB(const QString& path)
{
    return double(QFileInfo(path).size()) / 1e6;
}

// The page count pdfinfo reads from a PDF; -1 when it cannot tell.
int PdfPages(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    if (!p.waitForFinished(60000))
        return -1;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallFontSubstitutes(); // as the console's main window does
    const QStringList args = QCoreApplication::arguments();
    std::vector<int> sizes = SizeList(Option(args, QStringLiteral("--sizes"), QStringLiteral("10000,100000")));
    const QStringList cases = Option(args, QStringLiteral("--cases"), QStringLiteral("load,save,export,print"))
                                  .split(QLatin1Char(','), Qt::SkipEmptyParts);
    const int runs = std::max(5, Option(args, QStringLiteral("--runs"), QStringLiteral("5")).toInt());
    QTemporaryDir dir;
    if (!dir.isValid() || sizes.empty())
        return 1;
    const bool keep = args.contains(QStringLiteral("--keep"));
    if (keep) {
        dir.setAutoRemove(false);
        std::printf("the files written are kept in %s\n", qPrintable(dir.path()));
    }
    const auto discard = [keep](const QString& a, const QString& b) {
        if (!keep) {
            QFile::remove(a);
            QFile::remove(b);
        }
    };

    std::printf("Log load, save, export and print (in-process, A and B alternating, 1 warm-up + %d runs each; "
                "peak growth = VmHWM over the resident memory at the start of the run)\n",
                runs);
    bool failed = false;
    for (const int rows : sizes) {
        const QString file = dir.filePath(QStringLiteral("log%1.log").arg(rows));
        QElapsedTimer made;
        made.start();
        const TLogData grid = MakeBenchLog(rows);
        WriteLogFile(grid, file);
        std::printf("\n%d rows (header included), 6 columns, %lld cells: %.1f MB log file (made in %.1f s)\n", rows,
                    (long long)grid.CellCount(), FileMB(file), made.elapsed() / 1000.0);
        std::fflush(stdout);

        if (cases.contains(QStringLiteral("load"))) {
            std::printf("  load\n");
            qsizetype cellsA = 0;
            qsizetype cellsB = 0;
            const TPairResult r = RunPaired(
                {1, runs, true},
                [&](int) {
                    TLogData loaded;
                    const TFigures f = Timed([&] { loaded = ReadLogFile(file); return true; }, failed);
                    cellsA = loaded.CellCount();
                    return f;
                },
                [&](int) {
                    TPlainGrid plain;
                    const TFigures f = Timed([&] { return PlainDecode(file, plain); }, failed);
                    cellsB = qsizetype(plain.end.size());
                    return f;
                });
            PrintPaired(r, "ReadLogFile", "straightforward decode into reserved storage");
            if (cellsA != cellsB || cellsA != grid.CellCount())
                std::printf("    CELL COUNTS DIFFER: %lld read, %lld decoded\n", (long long)cellsA, (long long)cellsB);
        }

        if (cases.contains(QStringLiteral("save"))) {
            std::printf("  save\n");
            const QString a = dir.filePath(QStringLiteral("saved-a.log"));
            const QString b = dir.filePath(QStringLiteral("saved-b.log"));
            const TPairResult r = RunPaired(
                {1, runs, true},
                [&](int) {
                    TFigures f = Timed([&] { WriteLogFile(grid, a); return true; }, failed);
                    f.push_back({"file MB", FileMB(a)});
                    return f;
                },
                [&](int) {
                    TFigures f = Timed([&] { return PlainWrite(grid, b); }, failed);
                    f.push_back({"file MB", FileMB(b)});
                    return f;
                });
            PrintPaired(r, "WriteLogFile", "the same bytes from one reserved buffer through QSaveFile");
            if (QFileInfo(a).size() != QFileInfo(b).size())
                std::printf("    FILE SIZES DIFFER\n");
            discard(a, b);
        }

        if (cases.contains(QStringLiteral("export"))) {
            std::printf("  export\n");
            const QString a = dir.filePath(QStringLiteral("export-a.xlsx"));
            const QString b = dir.filePath(QStringLiteral("export-b.xlsx"));
            const TPairResult r = RunPaired(
                {1, runs, true},
                [&](int) {
                    QFile::remove(a);
                    TFigures f = Timed([&] { ExportLogXlsx(grid, a); return true; }, failed);
                    f.push_back({"file MB", FileMB(a)});
                    return f;
                },
                [&](int) {
                    QFile::remove(b);
                    TFigures f = Timed([&] { return PlainXlsx(grid, b); }, failed);
                    f.push_back({"file MB", FileMB(b)});
                    return f;
                });
            PrintPaired(r, "ExportLogXlsx", "libxlsxwriter alone, constant-memory mode");
            PrintGoal("export time, ExportLogXlsx / libxlsxwriter alone (median)", r.Ratio("time ms"), 1.3, "x");
            discard(a, b);
        }

        if (cases.contains(QStringLiteral("print"))) {
            std::printf("  print\n");
            // The reference's layout: the widths the print itself takes,
            // measured here, off its clock.
            std::vector<double> widths;
            {
                QPrinter printer(QPrinter::HighResolution);
                SetUpPdfPrinter(printer, dir.filePath(QStringLiteral("unused.pdf")));
                const double scale = printer.resolution() / 96.0;
                QFont font(QStringLiteral("Tahoma"));
                font.setPixelSize(11);
                widths = LogPrintColumnWidths(grid, font,
                                              printer.pageLayout().paintRectPixels(printer.resolution()).width() / scale);
            }
            const QString a = dir.filePath(QStringLiteral("print-a.pdf"));
            const QString b = dir.filePath(QStringLiteral("print-b.pdf"));
            const TPairResult r = RunPaired(
                {1, runs, true},
                [&](int) {
                    TFigures f = Timed(
                        [&] {
                            QPrinter printer(QPrinter::HighResolution);
                            SetUpPdfPrinter(printer, a);
                            PrintLog(grid, printer, printer.outputFileName());
                            return true;
                        },
                        failed);
                    f.push_back({"PDF MB", FileMB(a)});
                    return f;
                },
                [&](int) {
                    TFigures f = Timed([&] { return PlainPdf(grid, widths, b); }, failed);
                    f.push_back({"PDF MB", FileMB(b)});
                    return f;
                });
            PrintPaired(r, "PrintLog onto a QPrinter printing to PDF", "bare QPdfWriter, the same texts in the same layout, no grid");
            std::printf("    pages (pdfinfo): A %d, B %d\n", PdfPages(a), PdfPages(b));
            PrintGoal("print time, PrintLog / bare QPdfWriter (median)", r.Ratio("time ms"), 1.2, "x");
            PrintGoal("PDF size, PrintLog / bare QPdfWriter (median)", r.Ratio("PDF MB"), 1.2, "x");
            discard(a, b);
        }
        std::fflush(stdout);
    }
    if (failed)
        std::printf("\nSOME RUNS FAILED\n");
    return failed ? 1 : 0;
}
