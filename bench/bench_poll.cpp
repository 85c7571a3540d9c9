// SPDX-License-Identifier: GPL-3.0-or-later
// CPU time of the console while it polls the simulated board: the main
// window connects to a tarmisk-board on a pseudo-terminal, presses START and
// lets the 200 ms poll run. Prints the user and system CPU seconds of this
// process over an idle stretch (connected, no poll) and over the polling
// stretch, with the number of requests sent and of repaints of the display.
//
//   bench_poll [SECONDS [BOARD]]
//
// SECONDS of polling (default 30); BOARD is the tarmisk-board program
// (default: $TARMISK_BOARD, else ../tools/board/tarmisk-board next to this
// program). Settings, the board's link and its flash file live in a
// temporary folder that is removed at the end.
#include "benchloop.h"
#include "mainform.h"
#include "prompt.h"
#include "recordingprompt.h"
#include "vrLineMeter.h"
#include "vrarrow.h"
#include "vrdigitgroup.h"
#include "vrshadowbutton.h"
#include "vrthermometer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>


namespace {

int Fail(const char* what)
{
    std::fprintf(stderr, "bench_poll: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return Fail("no temporary folder");
    // Keep the console's settings away from the user's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    QString boardProgram = argc > 2 ? QString::fromLocal8Bit(argv[2]) : qEnvironmentVariable("TARMISK_BOARD");
    if (boardProgram.isEmpty())
        boardProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/board/tarmisk-board");
    if (!QFileInfo(boardProgram).isExecutable())
        return Fail("the board program was not found; give its path as the second argument");

    const QString link = home.filePath(QStringLiteral("board"));
    QProcess board;
    board.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    board.start(boardProgram, {QStringLiteral("--link"), link, QStringLiteral("--flash"),
                               home.filePath(QStringLiteral("flash.json"))});
    if (!board.waitForStarted(5000))
        return Fail("the board did not start");
    if (!RunUntil([&] { return QFileInfo::exists(link); }, 5000))
        return Fail("the board's link did not appear");

    SetPrompt(std::make_unique<TRecordingPrompt>());
    auto& prompt = static_cast<TRecordingPrompt&>(Prompt());

    TMainForm form;
    TComPortSettings s = form.ComPort1.Settings();
    s.port = link;
    form.ComPort1.SetSettings(s);
    form.show();
    RunFor(300);

    int ticks = 0;
    int digitRepaints = 0;
    int meterRepaints = 0;
    int arrowRepaints = 0;
    int thermoRepaints = 0;
    QObject::connect(&form.MeasureTimer, &QTimer::timeout, [&] { ++ticks; });
    const auto count = [](TVrGraphicImageControl* w, int& n) {
        QObject::connect(w, &TVrGraphicImageControl::repaintRequested, [&n] { ++n; });
    };
    count(form.Distance, digitRepaints);
    count(form.AmperMeter, meterRepaints);
    count(form.Direction, arrowRepaints);
    count(form.ThermoMeter, thermoRepaints);

    form.Connect->click();
    if (!RunUntil([&] { return form.Connect->text() == QLatin1String("Connected"); }, 5000))
        return Fail("the board did not acknowledge the connect");

    const int idleMs = 5000;
    const TCpu idle0 = CpuNow();
    RunFor(idleMs);
    const TCpu idle1 = CpuNow();

    form.StartStop->click();
    if (!RunUntil([&] { return form.MeasureTimer.isActive(); }, 5000))
        return Fail("the board did not acknowledge START");
    ticks = digitRepaints = meterRepaints = arrowRepaints = thermoRepaints = 0;
    QElapsedTimer clock;
    clock.start();
    const TCpu poll0 = CpuNow();
    RunFor(seconds * 1000);
    const TCpu poll1 = CpuNow();
    const double elapsed = double(clock.elapsed()) / 1000.0;

    const double idleUser = idle1.user - idle0.user;
    const double idleSys = idle1.system - idle0.system;
    const double pollUser = poll1.user - poll0.user;
    const double pollSys = poll1.system - poll0.system;
    std::printf("console CPU time (platform %s)\n", qPrintable(QGuiApplication::platformName()));
    std::printf("  connected, no poll, %5.1f s: user %.3f s + sys %.3f s = %.3f s (%.2f %% of one core)\n",
                idleMs / 1000.0, idleUser, idleSys, idleUser + idleSys, 100.0 * (idleUser + idleSys) / (idleMs / 1000.0));
    std::printf("  polling,             %5.1f s: user %.3f s + sys %.3f s = %.3f s (%.2f %% of one core)\n",
                elapsed, pollUser, pollSys, pollUser + pollSys, 100.0 * (pollUser + pollSys) / elapsed);
    std::printf("  requests %d (%.2f per second); repaints: digits %d, ammeter %d, arrow %d, thermometer %d\n",
                ticks, ticks / elapsed, digitRepaints, meterRepaints, arrowRepaints, thermoRepaints);
    std::printf("  last display: %s mm, %s A, %s degrees; error boxes %d\n", qPrintable(form.Distance->Text()),
                qPrintable(form.DigAmeter->text()), qPrintable(form.DigTempMeter->text()), int(prompt.boxes.size()));

    form.StartStop->click();
    RunFor(300);
    board.terminate();
    board.waitForFinished(3000);
    SetPrompt(nullptr);
    return 0;
}
