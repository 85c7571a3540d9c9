// SPDX-License-Identifier: GPL-3.0-or-later
// The log tab against what is not a log, and the export while the board is
// polled. Every case runs once to warm up, then RUNS times; each figure is
// printed as min / median / max over those runs.
//
//   pipe      a named pipe x.log opened, saved over and exported to: the
//             time until the error box.
//   one line  a log of SIZE MB whose second line is one cell of SIZE MB,
//   LF only   a log of SIZE MB whose cell lines end in a bare LF: opened in
//             the log sheet, the time until the error box, the rise of the
//             peak resident memory (VmHWM, reset before each run) and the
//             longest stall of the event loop (a 5 ms timer's longest gap).
//   export    the main window on a pseudo-terminal played by the bench, the
//             200 ms poll running, a grid of 1,048,576 rows exported to
//             .xlsx: the time the export takes, the longest gap between two
//             poll requests and the longest stall of the event loop. Pauses
//             of the whole machine (seen by a thread that only sleeps) are
//             counted beside them.
//
//   bench_logfaults [--runs N] [--size MB] [--only pipe|lines|export]
#include "codec.h"
#include "logexport.h"
#include "logfile.h"
#include "logsheet.h"
#include "machinepause.h"
#include "mainform.h"
#include "peakmemory.h"
#include "ptyboard.h"
#include "recordingprompt.h"
#include "vrshadowbutton.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = TMachinePauses::Clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct TFigures {
    std::vector<double> values;
    void Add(double v) { values.push_back(v); }
    void Print(const char* label, const char* unit) const
    {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        if (v.empty()) {
            std::printf("  %-46s no runs\n", label);
            return;
        }
        const std::size_t n = v.size();
        const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
        std::printf("  %-46s %10.3f %10.3f %10.3f  %s  (%zu runs)\n", label, v.front(), median, v.back(), unit, n);
        std::fflush(stdout);
    }
};

void Header(const char* title)
{
    std::printf("\n%s\n  %-46s %10s %10s %10s\n", title, "", "min", "median", "max");
}

// The longest time the event loop went without running a 5 ms timer, from
// Start() to Stop(); and the same with the pauses of the whole machine
// within each gap taken off.
class TStallMeter : public QObject {
public:
    TStallMeter()
    {
        beat_.setTimerType(Qt::PreciseTimer);
        beat_.setInterval(5);
        connect(&beat_, &QTimer::timeout, this, [this] { Beat(); });
    }
    void Start(const TMachinePauses& machine)
    {
        machine_ = &machine;
        gaps_.clear();
        last_ = Clock::now();
        beat_.start();
    }
    // The pauses are taken off once the watch of the machine has seen them
    // all: it may notice a pause a moment after the event loop does.
    void Stop()
    {
        Beat();
        beat_.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        longest_ = longestOwn_ = 0;
        for (const auto& [from, to] : gaps_) {
            const double gap = Ms(to - from);
            longest_ = std::max(longest_, gap);
            longestOwn_ = std::max(longestOwn_, gap - double(machine_->PausedWithin(from, to)));
        }
    }
    double Longest() const { return longest_; }
    double LongestOwn() const { return longestOwn_; }

private:
    void Beat()
    {
        const auto now = Clock::now();
        gaps_.emplace_back(last_, now);
        last_ = now;
    }
    QTimer beat_;
    const TMachinePauses* machine_ = nullptr;
    Clock::time_point last_;
    std::vector<std::pair<Clock::time_point, Clock::time_point>> gaps_;
    double longest_ = 0;
    double longestOwn_ = 0;
};

// Frees a reader stuck in opening a pipe (by opening it for writing too)
// once `seconds` have passed, so that the benchmark finishes whatever the
// console does; the figures then show the wait.
class TPipeRelease {
public:
    TPipeRelease(const QString& path, int seconds)
        : thread_([this, path = QFile::encodeName(path), seconds] {
              for (int i = 0; i < seconds * 100 && !done_; ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              if (done_)
                  return;
              const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
              if (fd >= 0)
                  ::close(fd);
          })
    {
    }
    ~TPipeRelease()
    {
        done_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

bool WriteUtf16(QFile& f, const QString& text)
{
    const QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return f.write(bytes) == bytes.size();
}

// A log of about `mb` MB: one cell line of it all, or cell lines ended by LF.
bool MakeOverlongLog(const QString& path, qint64 mb, bool lineFeedsOnly)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    bool ok = WriteUtf16(f, QString(QChar(0xFEFF)) + QStringLiteral("6,1000000\r\n0,0,Date\r\n"));
    QString piece;
    if (lineFeedsOnly) {
        for (int r = 1; piece.size() < (1 << 19); ++r)
            piece += QStringLiteral("0,%1,12.05.2024\n1,%1,10:00:%2\n").arg(r).arg(r % 60, 2, 10, QLatin1Char('0'));
    } else {
        ok = ok && WriteUtf16(f, QStringLiteral("0,1,"));
        piece = QString(1 << 19, QLatin1Char('7'));
    }
    for (qint64 written = 0; ok && written < mb * 1000 * 1000; written += piece.size() * 2)
        ok = WriteUtf16(f, piece);
    return ok && WriteUtf16(f, QStringLiteral("\r\n"));
}

// The realistic log of the other benchmarks: one measurement every 200 ms.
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
    for (int r = 1; r < rows; ++r) {
        const long s = long(r) / 5;
        put(r, 0, std::snprintf(text, sizeof text, "%02ld.05.2024", 1 + (s / 86400) % 28));
        put(r, 1, std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", (s / 3600) % 24, (s / 60) % 60, s % 60));
        put(r, 2, std::snprintf(text, sizeof text, "%.2f", 10.0 + (r * 37 % 4000) / 100.0));
        put(r, 3, std::snprintf(text, sizeof text, "%s", (r / 7) % 2 ? "Down" : "Up"));
        put(r, 4, std::snprintf(text, sizeof text, "%.3f", 0.1 + (r * 13 % 900) / 1000.0));
        put(r, 5, std::snprintf(text, sizeof text, "%.1f", 24.0 + (r % 150) / 10.0));
    }
    return b.Finish();
}

void Pipe(const QTemporaryDir& dir, int runs)
{
    Header("A named pipe x.log (no writer): time until the error box (a reader stuck in open is freed after 10 s)");
    TPromptGuard prompt;
    TLogSheet sheet;
    const QString pipe = dir.filePath(QStringLiteral("pipe.log"));
    const QString pipeXlsx = dir.filePath(QStringLiteral("pipe.xlsx"));
    struct {
        const char* label;
        void (TLogSheet::*action)();
        QString name;
    } cases[] = {
        {"Open", &TLogSheet::OpenClick, pipe},
        {"Save As over it", &TLogSheet::SaveAsClick, pipe},
        {"Export over it", &TLogSheet::ExportClick, pipeXlsx},
    };
    for (const auto& c : cases) {
        TFigures ms;
        QString box;
        for (int run = -1; run < runs; ++run) {
            prompt->Clear();
            prompt->fileAnswers << c.name;
            QFile::remove(c.name); // a pipe anew, whatever the run before left there
            ::mkfifo(QFile::encodeName(c.name).constData(), 0600);
            const TPipeRelease release(c.name, 10);
            const auto start = Clock::now();
            (sheet.*c.action)();
            const double took = Ms(Clock::now() - start);
            if (run >= 0)
                ms.Add(took);
            struct stat st {};
            const bool still = ::lstat(QFile::encodeName(c.name).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
            box = (prompt->boxes.isEmpty() ? QStringLiteral("(no box)") : prompt->boxes.first().text) +
                  (still ? QString() : QStringLiteral(" [the pipe was replaced by a file]"));
        }
        ms.Print(c.label, "ms");
        std::printf("      %s\n", qPrintable(box));
    }
}

void OverlongLines(const QTemporaryDir& dir, int runs, qint64 mb)
{
    struct {
        const char* title;
        bool lineFeedsOnly;
    } shapes[] = {{"one line", false}, {"LF only", true}};
    for (const auto& shape : shapes) {
        const QString path = dir.filePath(QStringLiteral("%1.log").arg(shape.lineFeedsOnly ? "lf" : "oneline"));
        QElapsedTimer made;
        made.start();
        if (!MakeOverlongLog(path, mb, shape.lineFeedsOnly)) {
            std::printf("\ncould not write %s\n", qPrintable(path));
            continue;
        }
        char title[160];
        std::snprintf(title, sizeof title, "A %.0f MB log, %s, opened in the log sheet (made in %.1f s)",
                      QFileInfo(path).size() / 1e6, shape.title, made.elapsed() / 1000.0);
        Header(title);
        TPromptGuard prompt;
        TLogSheet sheet;
        sheet.resize(1342, 662);
        sheet.show();
        QCoreApplication::processEvents();
        TStallMeter stall;
        TFigures took, peak, stalls, own;
        QString box;
        for (int run = -1; run < runs; ++run) {
            sheet.Model()->Swap(TLogData::Fresh()); // what the run before took in goes
            prompt->Clear();
            prompt->fileAnswers << path;
            const TMachinePauses machine;
            const TPeakMemory memory;
            stall.Start(machine);
            const auto start = Clock::now();
            sheet.OpenClick();
            const double ms = Ms(Clock::now() - start);
            sheet.repaint(); // the grid paints what it holds
            QCoreApplication::processEvents();
            stall.Stop();
            if (run >= 0) {
                took.Add(ms);
                peak.Add(memory.GrowthKiB() / 1024.0);
                stalls.Add(stall.Longest());
                own.Add(stall.LongestOwn());
            }
            box = prompt->boxes.isEmpty() ? QStringLiteral("(no box: the file was taken)") : prompt->boxes.first().text;
        }
        took.Print("time until the error box", "ms");
        peak.Print("rise of the peak resident memory", "MiB");
        stalls.Print("longest stall of the event loop", "ms");
        own.Print("  the same without pauses of the machine", "ms");
        std::printf("      %s\n", qPrintable(box));
        QFile::remove(path);
    }
}

// The main window on a pseudo-terminal that the bench plays.
struct TPtyConsole {
    TPromptGuard prompt;
    TPtyBoard board;
    TMainForm form;

    TPtyConsole()
    {
        TComPortSettings s = form.ComPort1.Settings();
        s.port = board.Path();
        form.ComPort1.SetSettings(s);
    }

    // Runs the event loop until `done` holds or 5 s have passed.
    template <class F>
    static bool Until(F&& done)
    {
        QElapsedTimer wait;
        wait.start();
        while (!done() && wait.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    // Connected, START acknowledged: the poll runs.
    bool Measuring()
    {
        form.Connect->click();
        if (!board.WaitFor(Hex("AC 02 AE 7C")))
            return false;
        board.Send(Hex("AC 02 AE"));
        if (!Until([&] { return form.Connect->text() == QLatin1String("Connected"); }))
            return false;
        form.StartStop->click();
        if (!board.WaitFor(Hex("AE 02 AC 7C")))
            return false;
        board.Send(Hex("AE 02 AC"));
        if (!Until([&] { return form.MeasureTimer.isActive(); }))
            return false;
        board.Take();
        return true;
    }
};

void ExportWhilePolling(const QTemporaryDir& dir, int runs)
{
    Header("Export of 1,048,576 rows while the 200 ms poll runs (main window, pseudo-terminal board)");
    const QByteArray request = Hex("EE 02 EC 7C");
    TPtyConsole c;
    c.form.show();
    if (!c.Measuring()) {
        std::printf("  the poll did not start\n");
        return;
    }
    QElapsedTimer made;
    made.start();
    c.form.Log->Model()->Swap(MakeLog(LogMaxRows));
    std::printf("  (grid of %d rows made in %.1f s)\n", c.form.Log->Grid().RowCount(), made.elapsed() / 1000.0);

    std::vector<Clock::time_point> requests;
    QByteArray pending;
    int accepted = 0;
    QObject::connect(&c.board, &TPtyBoard::BytesReceived, &c.board, [&] {
        pending += c.board.Take();
        for (qsizetype at = pending.indexOf(request); at >= 0; at = pending.indexOf(request)) {
            pending.remove(0, at + request.size());
            requests.push_back(Clock::now());
            TMeasurement m;
            m.distance = std::uint16_t(1000 + requests.size() % 40000);
            m.direction = 1;
            m.temperature = 30;
            m.current = 500;
            const TMeasurementFrame f = EncodeMeasurement(m);
            c.board.Send(QByteArray(reinterpret_cast<const char*>(f.data()), qsizetype(f.size())));
        }
    });
    QObject::connect(&c.form, &TMainForm::MeasurementAccepted, &c.form, [&] { ++accepted; });

    const QString xlsx = dir.filePath(QStringLiteral("largest.xlsx"));
    TStallMeter stall;
    TFigures took, gaps, own, stalls, ownStalls, pauses;
    for (int run = -1; run < runs; ++run) {
        requests.clear();
        accepted = 0;
        c.prompt->Clear();
        c.prompt->fileAnswers << xlsx;
        const TMachinePauses machine;
        stall.Start(machine);
        const auto pressed = Clock::now();
        c.form.Export->click();
        const auto ended = Clock::now();
        stall.Stop();
        const double longestStall = stall.Longest();
        std::vector<Clock::time_point> times = {pressed};
        times.insert(times.end(), requests.begin(), requests.end());
        times.push_back(ended);
        double longest = 0;
        double longestOwn = 0;
        for (std::size_t i = 1; i < times.size(); ++i) {
            const double gap = Ms(times[i] - times[i - 1]);
            longest = std::max(longest, gap);
            longestOwn = std::max(longestOwn, gap - double(machine.PausedWithin(times[i - 1], times[i])));
        }
        const double ms = Ms(ended - pressed);
        std::printf("  %s run: export %.0f ms, %zu requests, %d replies shown, longest poll gap %.0f ms (%.0f ms without machine pauses), "
                    "longest stall %.0f ms (%.0f ms without machine pauses), machine paused %d times (longest %lld ms)%s\n",
                    run < 0 ? "warm-up" : "measured", ms, requests.size(), accepted, longest, longestOwn, longestStall, stall.LongestOwn(), machine.Count(),
                    static_cast<long long>(machine.Longest()),
                    c.prompt->boxes.isEmpty() ? "" : qPrintable(QStringLiteral("; box: ") + c.prompt->boxes.first().text));
        std::fflush(stdout);
        if (run < 0)
            continue;
        took.Add(ms);
        gaps.Add(longest);
        own.Add(longestOwn);
        stalls.Add(longestStall);
        ownStalls.Add(stall.LongestOwn());
        pauses.Add(double(machine.Longest()));
    }
    took.Print("time the export takes", "ms");
    gaps.Print("longest gap between two poll requests", "ms");
    own.Print("  the same without pauses of the machine", "ms");
    stalls.Print("longest stall of the event loop", "ms");
    ownStalls.Print("  the same without pauses of the machine", "ms");
    pauses.Print("longest pause of the whole machine", "ms");
    c.form.StartStop->click();
    QFile::remove(xlsx);
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    qint64 mb = 500;
    QString only;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--size"))
            mb = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--only"))
            only = QString::fromLocal8Bit(argv[i + 1]);
    }
    QTemporaryDir home;
    // Keep the console's settings away from the user's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    std::printf("Log tab faults benchmark: a warm-up run, then %d runs of each case (platform %s)\n", runs,
                qPrintable(QGuiApplication::platformName()));
    if (only.isEmpty() || only == QLatin1String("pipe"))
        Pipe(dir, runs);
    if (only.isEmpty() || only == QLatin1String("lines"))
        OverlongLines(dir, runs, mb);
    if (only.isEmpty() || only == QLatin1String("export"))
        ExportWhilePolling(dir, runs);
    return 0;
}
