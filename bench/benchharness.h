// SPDX-License-Identifier: GPL-3.0-or-later
// The shared harness of the benchmarks: a case and its reference run
// alternately (A B, B A, A B, ...) after a warm-up of each, and every figure
// is printed as min / median / max of each side with the ratio of the
// medians. These machines are shared and noisy: read medians and ratios,
// never one absolute time.
//
// Beside the loop: the CPU time of this process or of another one, the peak
// resident memory (VmHWM), the longest gap between two events of the event
// loop (with the pauses of the whole machine taken out, both printed), an
// application that tells when a widget's paint has ended, the display
// server's process, and re-running this program as a child with a mode.
#pragma once

#include "machinepause.h"
#include "peakmemory.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// Statistics.

inline double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return std::nan("");
    std::sort(v.begin(), v.end());
    const double at = p * double(v.size() - 1);
    const std::size_t lo = std::size_t(std::floor(at));
    const std::size_t hi = std::min(v.size() - 1, lo + 1);
    return v[lo] + (v[hi] - v[lo]) * (at - double(lo));
}

inline double Median(const std::vector<double>& v)
{
    return Percentile(v, 0.5);
}

struct TSpread {
    double min = 0;
    double median = 0;
    double max = 0;
};

inline TSpread Spread(const std::vector<double>& v)
{
    if (v.empty())
        return {std::nan(""), std::nan(""), std::nan("")};
    return {*std::min_element(v.begin(), v.end()), Median(v), *std::max_element(v.begin(), v.end())};
}

// ---------------------------------------------------------------------------
// A case and its reference, run alternately.

// One run's figures: a name with its unit ("time ms", "peak MiB") and a value.
struct TFigure {
    std::string name;
    double value = 0;
};
using TFigures = std::vector<TFigure>;

struct TPairOptions {
    int warmups = 1; // of each side, not counted
    int runs = 5;    // of each side, counted
    bool quiet = false; // no line per run
};

class TPairResult {
public:
    std::vector<std::string> names; // in the order first seen
    std::map<std::string, std::vector<double>> a;
    std::map<std::string, std::vector<double>> b;

    TSpread A(const std::string& name) const { return Spread(Values(a, name)); }
    TSpread B(const std::string& name) const { return Spread(Values(b, name)); }
    // Median of A over median of B.
    double Ratio(const std::string& name) const
    {
        const double mb = B(name).median;
        return mb != 0 ? A(name).median / mb : std::nan("");
    }
    // Median of A less median of B.
    double Difference(const std::string& name) const { return A(name).median - B(name).median; }

    void Add(bool sideA, const TFigures& figures)
    {
        for (const TFigure& f : figures) {
            if (std::find(names.begin(), names.end(), f.name) == names.end())
                names.push_back(f.name);
            (sideA ? a : b)[f.name].push_back(f.value);
        }
    }

private:
    static std::vector<double> Values(const std::map<std::string, std::vector<double>>& m, const std::string& name)
    {
        const auto it = m.find(name);
        return it == m.end() ? std::vector<double>{} : it->second;
    }
};

inline void PrintFigures(const char* prefix, const TFigures& figures)
{
    std::printf("%s", prefix);
    for (const TFigure& f : figures)
        std::printf("  %s %.3g", f.name.c_str(), f.value);
    std::printf("\n");
    std::fflush(stdout);
}

// Runs a (the case) and b (its reference): warm-ups of each first, then
// `runs` of each, alternating which goes first (A B, B A, A B, ...). Each
// side is given its run number (negative for a warm-up).
inline TPairResult RunPaired(const TPairOptions& options, const std::function<TFigures(int run)>& a,
                             const std::function<TFigures(int run)>& b)
{
    TPairResult result;
    for (int w = 0; w < options.warmups; ++w) {
        const TFigures fa = a(-1 - w);
        if (!options.quiet)
            PrintFigures("    warm-up A", fa);
        const TFigures fb = b(-1 - w);
        if (!options.quiet)
            PrintFigures("    warm-up B", fb);
    }
    for (int r = 0; r < options.runs; ++r) {
        const bool aFirst = r % 2 == 0;
        for (int k = 0; k < 2; ++k) {
            const bool sideA = (k == 0) == aFirst;
            const TFigures f = sideA ? a(r) : b(r);
            result.Add(sideA, f);
            if (!options.quiet) {
                char prefix[32];
                std::snprintf(prefix, sizeof prefix, "    run %d %s", r + 1, sideA ? "A" : "B");
                PrintFigures(prefix, f);
            }
        }
    }
    return result;
}

// The table of a paired result: per figure, min / median / max of A and of
// B and the ratio of the medians.
inline void PrintPaired(const TPairResult& r, const char* labelA, const char* labelB)
{
    std::printf("    A = %s\n    B = %s\n", labelA, labelB);
    std::printf("    %-22s %27s   %27s   %8s\n", "figure", "A min / median / max", "B min / median / max",
                "A/B med");
    for (const std::string& name : r.names) {
        const TSpread a = r.A(name);
        const TSpread b = r.B(name);
        std::printf("    %-22s %8.3g / %8.3g / %8.3g   %8.3g / %8.3g / %8.3g   %8.3f\n", name.c_str(), a.min,
                    a.median, a.max, b.min, b.median, b.max, r.Ratio(name));
    }
    std::fflush(stdout);
}

// One line about a goal: "goal <what>: <value> (limit <limit>) met" or "NOT met".
inline void PrintGoal(const char* what, double value, double limit, const char* unit = "")
{
    std::printf("    goal %s: %.3f%s, limit %.3f%s: %s\n", what, value, unit, limit, unit,
                value <= limit ? "met" : "NOT met");
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------
// CPU time.

struct TCpuTime {
    double user = 0;
    double system = 0;
    double Total() const { return user + system; }
};

// This process, all its threads.
inline TCpuTime ProcessCpu()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return {double(u.ru_utime.tv_sec) + double(u.ru_utime.tv_usec) / 1e6,
            double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) / 1e6};
}

// Another process, from /proc/PID/stat (clock ticks, usually 10 ms); a
// negative total when it cannot be read.
inline TCpuTime ProcessCpu(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {-1, 0};
    const QByteArray stat = f.readAll();
    // The command name is in parentheses and may hold spaces: fields count
    // from the last ')'.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {-1, 0};
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // After the name: state (3), ..., utime (14), stime (15).
    if (fields.size() < 13)
        return {-1, 0};
    const double tick = double(sysconf(_SC_CLK_TCK));
    return {fields[11].toDouble() / tick, fields[12].toDouble() / tick};
}

// The time another process has run on a processor, in seconds, from
// /proc/PID/schedstat (nanoseconds), else from its stat; negative when
// neither can be read.
inline double ProcessRunSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (f.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const double ns = f.readAll().split(' ').value(0).toDouble(&ok);
        if (ok)
            return ns / 1e9;
    }
    return ProcessCpu(pid).Total();
}

// The display server this program draws on: the process of Xvfb, Xorg or
// Xwayland started with DISPLAY's number; -1 when there is none (or none
// this user may see).
inline qint64 DisplayServerPid()
{
    QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return -1;
    // ":99" or ":99.0" or "host:99"
    display = display.mid(display.indexOf(':'));
    if (const qsizetype dot = display.indexOf('.'); dot > 0)
        display.truncate(dot);
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool numeric = false;
        const qint64 n = pid.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> args = f.readAll().split('\0');
        if (args.isEmpty())
            continue;
        const QByteArray program = args[0].mid(args[0].lastIndexOf('/') + 1);
        if (program != "Xvfb" && program != "Xorg" && program != "X" && program != "Xwayland")
            continue;
        if (args.contains(display))
            return n;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Memory.

inline double MiB(long kib)
{
    return double(kib) / 1024.0;
}

// The peak resident memory of this process (VmHWM) in MiB.
inline double PeakMiB()
{
    return MiB(ProcStatusKiB("VmHWM"));
}

// ---------------------------------------------------------------------------
// Time.

using TClock = std::chrono::steady_clock;

inline double MsBetween(TClock::time_point from, TClock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The steady clock in nanoseconds (CLOCK_MONOTONIC: the same in every
// process of the machine).
inline qint64 SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(TClock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------------------
// The longest gap between two events of the event loop.
//
// While it lives, a timer ticks every `tickMs` ms on the thread's event
// loop and the watch keeps the longest interval between two ticks. A thread
// of its own notes the pauses of the whole machine (machinepause.h): a gap
// is told as it was (raw) and with the time the machine stood still taken
// out of it (net). Over a stretch of work the longest gap is the longest
// time the user interface could not answer.
class TGapWatch : public QObject {
public:
    explicit TGapWatch(int tickMs = 2)
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(tickMs);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    }

    void Start()
    {
        longestRaw_ = longestNet_ = longestShort_ = 0;
        gaps_.clear();
        last_ = TClock::now();
        timer_.start();
    }
    void Stop()
    {
        Tick(); // the gap up to now counts
        timer_.stop();
        // The net length of every long gap; pauses are known only now.
        longestNet_ = 0;
        for (const auto& [from, to] : gaps_) {
            const double net = MsBetween(from, to) - double(pauses_.PausedWithin(from, to));
            longestNet_ = std::max(longestNet_, net);
        }
        // Short gaps were not kept: the longest of them counts as it was.
        longestNet_ = std::max(longestNet_, longestShort_);
    }

    double LongestRawMs() const { return longestRaw_; }
    double LongestNetMs() const { return longestNet_; }
    int Pauses() const { return pauses_.Count(); }
    qint64 LongestPauseMs() const { return pauses_.Longest(); }

private:
    void Tick()
    {
        const auto now = TClock::now();
        const double gap = MsBetween(last_, now);
        longestRaw_ = std::max(longestRaw_, gap);
        if (gap > 10)
            gaps_.emplace_back(last_, now);
        else
            longestShort_ = std::max(longestShort_, gap);
        last_ = now;
    }

    QTimer timer_;
    TMachinePauses pauses_;
    TClock::time_point last_;
    double longestRaw_ = 0;
    double longestNet_ = 0;
    double longestShort_ = 0;
    std::vector<std::pair<TClock::time_point, TClock::time_point>> gaps_;
};

// ---------------------------------------------------------------------------
// An application that tells when a paint event has been handled: after the
// widget's paintEvent has returned, paintEnded is called with the widget.
class TBenchApplication : public QApplication {
public:
    using QApplication::QApplication;
    std::function<void(QObject*)> paintEnded;

    bool notify(QObject* receiver, QEvent* event) override
    {
        const bool paint = event->type() == QEvent::Paint;
        const bool result = QApplication::notify(receiver, event);
        if (paint && paintEnded)
            paintEnded(receiver);
        return result;
    }
};

// The platform: what QT_QPA_PLATFORM says, else xcb when DISPLAY is set,
// else offscreen. Call before the application is made.
inline void ChooseDisplayPlatform()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
}

// ---------------------------------------------------------------------------
// Running the event loop.

// Runs the event loop until `done` holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Runs the event loop for ms milliseconds, sleeping when there is nothing to do.
inline void RunLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The share of one core (%) this process, and the display server's process
// `server` (-1: none, its share stays 0), spend while the event loop runs
// for ms.
struct TCpuShare {
    double self = 0;
    double server = 0;
};

inline TCpuShare MeasureCpuShare(int ms, qint64 server)
{
    const TCpuTime cpu0 = ProcessCpu();
    const double server0 = server > 0 ? ProcessRunSeconds(server) : 0;
    QElapsedTimer clock;
    clock.start();
    RunLoopFor(ms);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    TCpuShare s;
    s.self = 100.0 * (ProcessCpu().Total() - cpu0.Total()) / seconds;
    if (server > 0)
        s.server = 100.0 * (ProcessRunSeconds(server) - server0) / seconds;
    return s;
}

// ---------------------------------------------------------------------------
// Options and children.

// The value after `--name` among the arguments, or `fallback`.
inline QString Option(const QStringList& args, const QString& name, const QString& fallback = {})
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

// "10000,100000" -> {10000, 100000}; "1M" counts as 1,048,576.
inline std::vector<int> SizeList(const QString& text)
{
    std::vector<int> sizes;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString p = part.trimmed();
        if (p.compare(QLatin1String("1M"), Qt::CaseInsensitive) == 0)
            sizes.push_back(1048576);
        else if (const int n = p.toInt(); n > 0)
            sizes.push_back(n);
    }
    return sizes;
}

// Runs this program again with `args` and the environment `env` added; the
// lines it prints as "KEY VALUE" (KEY in capitals) come back as figures,
// other lines are passed on. ok is false when it failed.
struct TChildResult {
    bool ok = false;
    std::map<std::string, double> values;
    QString output;
};

inline TChildResult RunSelf(const QStringList& args, const QStringList& env = {}, int timeoutMs = 120000)
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString& kv : env) {
        const qsizetype eq = kv.indexOf(QLatin1Char('='));
        e.insert(kv.left(eq), kv.mid(eq + 1));
    }
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    TChildResult r;
    QStringList all = args;
    all << QStringLiteral("--t0") << QString::number(SteadyNs()); // the moment it is started
    p.start(QCoreApplication::applicationFilePath(), all);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.output = QString::fromLocal8Bit(p.readAllStandardOutput());
    for (const QString& line : r.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool number = false;
        const double v = f.size() == 2 ? f[1].toDouble(&number) : 0;
        if (number && f[0] == f[0].toUpper())
            r.values[f[0].toStdString()] = v;
        else
            std::printf("    child: %s\n", qPrintable(line));
    }
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return r;
}
