// SPDX-License-Identifier: GPL-3.0-or-later
// CPU time of the console while it is connected to the simulated board,
// against a minimal poller (minimalpoller.h) on the same board. Each run
// starts a tarmisk-board and goes through three stretches:
//
//   connected idle   connected, nothing polled;
//   polling          START acknowledged, a measurement asked for every
//                    200 ms and shown;
//   after hang-up    the board stopped (its end of the line closed, as a
//                    pulled cable): what the program spends afterwards.
//
// For each stretch it prints the CPU share of this process (user + system,
// % of one core) and, when the display server can be found, the share of
// the display server's process over the same stretch. The console and the
// reference run alternately, 1 warm-up + 5 runs each.
//
// Run it on a display server: under Xvfb, `xvfb-run -a bench_poll`. With
// DISPLAY set it draws through the xcb platform, so each repaint's trip to
// the server is counted; without it, it falls back to offscreen, where no
// flush to a server happens, and says so.
//
//   bench_poll [--runs N] [--idle S] [--poll S] [--after S] [--board PATH]
//              [--only console|minimal]
//
// Stretch lengths in seconds (defaults 4, 8 and 4). Settings, the board's
// link and its flash file live in a temporary folder. --only runs one side
// once, without warm-up or reference, and prints its figures: a run to
// watch with a profiler (`perf record -g bench_poll --only console`).
#include "benchboard.h"
#include "benchharness.h"
#include "mainform.h"
#include "minimalpoller.h"
#include "recordingprompt.h"
#include "vrshadowbutton.h"

#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

struct TStretches {
    int idleMs = 4000;
    int pollMs = 8000;
    int afterMs = 4000;
};

qint64 gServer = -1; // the display server's process, or -1

TCpuShare Measure(int ms)
{
    return MeasureCpuShare(ms, gServer);
}

TFigures Figures(const TCpuShare& idle, const TCpuShare& poll, const TCpuShare& after, double shownPerSecond)
{
    TFigures f = {{"idle CPU %", idle.self}, {"polling CPU %", poll.self}, {"after hang-up CPU %", after.self}};
    if (gServer > 0) {
        f.push_back({"X idle CPU %", idle.server});
        f.push_back({"X polling CPU %", poll.server});
        f.push_back({"X after CPU %", after.server});
    }
    f.push_back({"shown per s", shownPerSecond});
    return f;
}

TFigures ConsoleRun(const QString& program, const QString& folder, const TStretches& t, bool& failed)
{
    TBoardProcess board(program, folder);
    if (!board.Start()) {
        std::printf("    the board did not start\n");
        failed = true;
        return {};
    }
    TPromptGuard prompt;
    auto form = ConnectedConsole(board.Link());
    if (!form) {
        failed = true;
        return {};
    }
    int shown = 0;
    QObject::connect(form.get(), &TMainForm::MeasurementAccepted, [&shown] { ++shown; });
    RunLoopFor(300);
    const TCpuShare idle = Measure(t.idleMs);

    form->StartStop->click();
    if (!WaitUntil([&] { return form->MeasureTimer.isActive(); }, 5000)) {
        std::printf("    the board did not acknowledge START\n");
        failed = true;
        return {};
    }
    RunLoopFor(400);
    shown = 0;
    const TCpuShare poll = Measure(t.pollMs);
    const double shownPerSecond = shown / (t.pollMs / 1000.0);

    board.Hangup();
    WaitUntil([&] { return form->Connect->text() != QLatin1String("Connected"); }, 3000);
    RunLoopFor(300);
    const TCpuShare after = Measure(t.afterMs);
    if (form->Connect->text() == QLatin1String("Connected"))
        std::printf("    the console did not notice the hang-up\n");
    form.reset();
    QCoreApplication::processEvents();
    return Figures(idle, poll, after, shownPerSecond);
}

TFigures MinimalRun(const QString& program, const QString& folder, const TStretches& t, bool& failed)
{
    TBoardProcess board(program, folder);
    if (!board.Start()) {
        std::printf("    the board did not start\n");
        failed = true;
        return {};
    }
    auto poller = std::make_unique<TMinimalPoller>();
    poller->show();
    RunLoopFor(300);
    if (!poller->Open(board.Link())) {
        std::printf("    the minimal poller could not open the line\n");
        failed = true;
        return {};
    }
    RunLoopFor(300);
    const TCpuShare idle = Measure(t.idleMs);

    poller->StartPolling();
    RunLoopFor(400);
    const int shown0 = poller->Shown();
    const TCpuShare poll = Measure(t.pollMs);
    const double shownPerSecond = (poller->Shown() - shown0) / (t.pollMs / 1000.0);

    board.Hangup();
    WaitUntil([&] { return !poller->IsOpen(); }, 3000);
    RunLoopFor(300);
    const TCpuShare after = Measure(t.afterMs);
    poller.reset();
    QCoreApplication::processEvents();
    return Figures(idle, poll, after, shownPerSecond);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    // Keep the console's settings away from the user's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    ChooseDisplayPlatform();
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();

    const QString program = BoardProgram(args);
    if (program.isEmpty()) {
        std::fprintf(stderr, "bench_poll: the board program was not found; give it with --board PATH\n");
        return 1;
    }
    TStretches t;
    t.idleMs = int(1000 * Option(args, QStringLiteral("--idle"), QStringLiteral("4")).toDouble());
    t.pollMs = int(1000 * Option(args, QStringLiteral("--poll"), QStringLiteral("8")).toDouble());
    t.afterMs = int(1000 * Option(args, QStringLiteral("--after"), QStringLiteral("4")).toDouble());
    const int runs = std::max(5, Option(args, QStringLiteral("--runs"), QStringLiteral("5")).toInt());
    const TStretches warm{1000, 2000, 1000};

    gServer = DisplayServerPid();
    std::printf("CPU while connected to the simulated board (platform %s", qPrintable(QGuiApplication::platformName()));
    if (gServer > 0)
        std::printf(", display server pid %lld counted", gServer);
    std::printf(")\n");
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        std::printf("  NOTE: offscreen: no flush to a display server is counted; run it under xvfb-run\n");
    else if (gServer < 0)
        std::printf("  NOTE: the display server's process was not found; its CPU is not counted\n");
    std::printf("  stretches: connected idle %.1f s, polling %.1f s, after hang-up %.1f s; 1 warm-up + %d runs each\n",
                t.idleMs / 1000.0, t.pollMs / 1000.0, t.afterMs / 1000.0, runs);
    std::fflush(stdout);

    bool failed = false;
    const QString folder = home.path();
    if (const QString only = Option(args, QStringLiteral("--only")); !only.isEmpty()) {
        const bool console = only == QLatin1String("console");
        const TFigures f = console ? ConsoleRun(program, folder, t, failed) : MinimalRun(program, folder, t, failed);
        PrintFigures(console ? "    console" : "    minimal", f);
        return failed ? 1 : 0;
    }
    const TPairResult r = RunPaired(
        {1, runs, false},
        [&](int run) { return ConsoleRun(program, folder, run < 0 ? warm : t, failed); },
        [&](int run) { return MinimalRun(program, folder, run < 0 ? warm : t, failed); });
    if (failed)
        return 1;
    PrintPaired(r, "the console (TMainForm) connected, polling, after the board hung up",
                "minimal poller: QSerialPort, EE 02 EC 7C every 200 ms, four QLabels");
    PrintGoal("polling CPU, console / minimal (median)", r.Ratio("polling CPU %"), 1.1, "x");
    PrintGoal("connected idle CPU, console / minimal (median)", r.Ratio("idle CPU %"), 1.1, "x");
    PrintGoal("after hang-up CPU, console / minimal (median)", r.Ratio("after hang-up CPU %"), 1.1, "x");
    if (gServer > 0)
        PrintGoal("display server while polling, console / minimal (median)", r.Ratio("X polling CPU %"), 1.1, "x");
    return 0;
}
