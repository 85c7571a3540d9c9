// SPDX-License-Identifier: GPL-3.0-or-later
// CPU of the console while it polls the simulated board at 5 Hz with the
// Trend tab in view and a recording running, against the same console
// polling on the "Measure - settings" tab with nothing recorded. Each run
// starts a tarmisk-board, connects, STARTs, and measures the share of one
// core this process (and the display server, when found) spends over the
// polling stretch. The two run alternately, 1 warm-up + 5 runs each.
//
// Run it on a display server: `xvfb-run -a bench_trendlive`. Without
// DISPLAY it falls back to offscreen and says so.
//
//   bench_trendlive [--runs N] [--poll S] [--board PATH] [--only trend|recording]
//
// --only trend leaves the recording out of A, --only recording the Trend
// tab (A then records on the Measure tab): what each costs alone.
//
// The polling stretch defaults to 60 s (about 12 minutes in all); the
// recording goes to a log file in a temporary folder.
#include "benchboard.h"
#include "benchharness.h"
#include "recorder.h"
#include "recordingprompt.h"
#include "vrshadowbutton.h"

#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <cstdio>
#include <memory>

namespace {

qint64 gServer = -1; // the display server's process, or -1

TFigures Run(const QString& program, const QString& folder, int pollMs, bool trend, bool recording, bool& failed)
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
    form->StartStop->click();
    if (!WaitUntil([&] { return form->MeasureTimer.isActive(); }, 5000)) {
        std::printf("    the board did not acknowledge START\n");
        failed = true;
        return {};
    }
    const QString path = folder + QStringLiteral("/recording.log");
    QFile::remove(path);
    if (trend)
        form->PageControl->setCurrentWidget(form->TrendPage);
    if (recording) {
        prompt->fileAnswers = QStringList{path};
        form->Record->click();
        if (!form->Recorder().IsRecording()) {
            std::printf("    the recording did not start\n");
            failed = true;
            return {};
        }
    }
    RunLoopFor(400);
    shown = 0;
    const TCpuShare share = MeasureCpuShare(pollMs, gServer);
    TFigures f = {{"polling CPU %", share.self}};
    if (gServer > 0)
        f.push_back({"X polling CPU %", share.server});
    f.push_back({"shown per s", shown / (pollMs / 1000.0)});
    if (recording)
        form->Record->click();
    form.reset();
    QCoreApplication::processEvents();
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    ChooseDisplayPlatform();
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString program = BoardProgram(args);
    if (program.isEmpty()) {
        std::fprintf(stderr, "bench_trendlive: the board program was not found; give it with --board PATH\n");
        return 1;
    }
    const int pollMs = int(1000 * Option(args, QStringLiteral("--poll"), QStringLiteral("60")).toDouble());
    const int runs = std::max(5, Option(args, QStringLiteral("--runs"), QStringLiteral("5")).toInt());
    gServer = DisplayServerPid();
    std::printf("CPU while polling at 5 Hz (platform %s", qPrintable(QGuiApplication::platformName()));
    if (gServer > 0)
        std::printf(", display server pid %lld counted", gServer);
    std::printf("), %.0f s a run, 1 warm-up + %d runs each\n", pollMs / 1000.0, runs);
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        std::printf("  NOTE: offscreen: no flush to a display server is counted; run it under xvfb-run\n");
    std::fflush(stdout);

    const QString only = Option(args, QStringLiteral("--only"), QString());
    const bool trend = only != QLatin1String("recording");
    const bool recording = only != QLatin1String("trend");
    bool failed = false;
    const QString folder = home.path();
    const TPairResult r = RunPaired(
        {1, runs, false}, [&](int run) { return Run(program, folder, run < 0 ? 3000 : pollMs, trend, recording, failed); },
        [&](int run) { return Run(program, folder, run < 0 ? 3000 : pollMs, false, false, failed); });
    if (failed)
        return 1;
    PrintPaired(r,
                trend && recording ? "the console polling with the Trend tab in view and a recording running"
                : trend            ? "the console polling with the Trend tab in view"
                                   : "the console polling on the Measure tab, recording",
                "the same console polling on the Measure tab, nothing recorded");
    PrintGoal("polling CPU, trend and recording / measure tab (median)", r.Ratio("polling CPU %"), 1.3, "x");
    if (gServer > 0)
        PrintGoal("display server, trend and recording / measure tab (median)", r.Ratio("X polling CPU %"), 1.3, "x");
    return 0;
}
