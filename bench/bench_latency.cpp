// SPDX-License-Identifier: GPL-3.0-or-later
// Reply-to-display latency: from the moment the board's last byte of a
// measurement is written to the moment every instrument shows it painted.
//
// The benchmark plays the board itself on a pseudo-terminal (ptyboard.h),
// answering connect, START and every measurement request at once, so it
// knows when it wrote the last byte of each measurement. Every measurement
// changes all four values. A measurement counts as shown when each of the
// four instruments of the main window (digits Distance, arrow Direction,
// thermometer ThermoMeter, ammeter AmperMeter) that asked for a repaint
// (its repaintRequested signal) for that measurement has ended a paint
// after it asked. An instrument that asked for none by the time the window
// accepted the measurement shows it already: nothing of it changes (the
// ammeter's value marker is hidden, so a new current moves nothing on it
// unless it passes a peak). When none asked, the measurement counts as
// shown when the window accepted it. The reference is the minimal poller
// (minimalpoller.h), which reads after the console's 20 ms settle too: its
// QLabels say nothing when they ask for a paint, so all four are waited for
// from the moment it set them, each until it ended a paint.
//
// Each side runs 1 warm-up of 20 replies, then 5 runs of 100 replies after 5
// left out: 500 replies a side, at the console's own poll of 5 a second
// (about four minutes in all). Printed: p50, p99 and max of each run, and
// p50 / p99 over all replies of each side, also without the replies during
// which the whole machine was paused (machinepause.h).
//
// Run it under Xvfb (`xvfb-run -a bench_latency`) to draw through xcb as
// an operator's screen does; without DISPLAY it falls back to offscreen.
//
//   bench_latency [--runs N] [--replies N]
#include "benchharness.h"
#include "codec.h"
#include "mainform.h"
#include "minimalpoller.h"
#include "ptyboard.h"
#include "recordingprompt.h"
#include "vrLineMeter.h"
#include "vrarrow.h"
#include "vrbase.h"
#include "vrdigitgroup.h"
#include "vrshadowbutton.h"
#include "vrthermometer.h"

#include <QTemporaryDir>

#include <array>
#include <cstdio>
#include <memory>

namespace {

TBenchApplication* gApp = nullptr;

// Plays the board: answers connect and START, and each measurement request
// with the next measurement, noting when its last byte was written.
class TBoardPlayer {
public:
    std::function<void()> onMeasurementWritten; // right after the write

    explicit TBoardPlayer(TPtyBoard& pty) : pty_(pty)
    {
        QObject::connect(&pty_, &TPtyBoard::BytesReceived, &pty_, [this] { Answer(); });
    }

    TClock::time_point lastWritten;
    int measurements = 0;

private:
    void Answer()
    {
        pending_ += pty_.Take();
        while (pending_.size() >= qsizetype(CommandFrameSize)) {
            const std::uint8_t code = std::uint8_t(pending_[0]);
            pending_.remove(0, qsizetype(CommandFrameSize));
            if (code == fcConnect || code == fcStart || code == fcDisconnect) {
                const TAckFrame ack = MakeAckFrame(code, ackOk);
                pty_.Send(QByteArray(reinterpret_cast<const char*>(ack.data()), qsizetype(ack.size())));
            } else if (code == fcMeasure) {
                const int n = ++measurements;
                TMeasurement m;
                m.distance = std::uint16_t(10000 + (n % 1000) * 37);
                m.direction = std::uint8_t(1 + n % 2);
                m.temperature = std::uint8_t(55 + n % 30);
                m.current = std::uint16_t(200 + (n % 9) * 150);
                const TMeasurementFrame f = EncodeMeasurement(m);
                pty_.Send(QByteArray(reinterpret_cast<const char*>(f.data()), qsizetype(f.size())));
                lastWritten = TClock::now();
                if (onMeasurementWritten)
                    onMeasurementWritten();
            }
        }
    }

    TPtyBoard& pty_;
    QByteArray pending_;
};

// Times each measurement from its last byte to the end of the last of the
// four paints that show it.
class TLatencyMeter {
public:
    TLatencyMeter(const std::array<QWidget*, 4>& targets, TMachinePauses& pauses) : targets_(targets), pauses_(pauses) {}

    int skip = 5;     // measurements left out at the start
    int wanted = 100; // measurements to time
    // Whether a target that asked for no repaint when the measurement was
    // accepted is waited for all the same (targets that never ask).
    bool waitUnasked = false;
    std::vector<double> ms;
    std::vector<double> msNoPause;
    int missing = 0; // not shown in full before the next one was written

    bool Done() const { return int(ms.size()) >= wanted; }

    // The board wrote the last byte of a measurement.
    void Written(TClock::time_point t)
    {
        if (open_)
            ++missing;
        open_ = true;
        written_ = t;
        accepted_ = false;
        for (int i = 0; i < 4; ++i) {
            armed_[i] = false;
            painted_[i] = false;
        }
    }
    // Instrument i asked for a repaint for the measurement being shown.
    void Armed(int i)
    {
        if (!open_)
            return;
        armed_[i] = true;
        painted_[i] = false;
    }
    // The window accepted the measurement: instruments that asked for
    // nothing yet are waited for from now on.
    void Accepted()
    {
        if (!open_)
            return;
        accepted_ = true;
        last_ = TClock::now();
        for (int i = 0; i < 4; ++i) {
            if (armed_[i])
                continue;
            if (waitUnasked)
                Armed(i);
            else
                painted_[i] = true; // nothing of it changes
        }
        Check();
    }
    void PaintEnded(QObject* o)
    {
        if (!open_)
            return;
        for (int i = 0; i < 4; ++i)
            if (o == targets_[i] && armed_[i]) {
                painted_[i] = true;
                last_ = TClock::now();
            }
        Check();
    }

private:
    void Check()
    {
        if (!accepted_)
            return;
        for (int i = 0; i < 4; ++i)
            if (!painted_[i])
                return;
        open_ = false;
        if (skip > 0) {
            --skip;
            return;
        }
        const double latency = MsBetween(written_, last_);
        ms.push_back(latency);
        if (pauses_.PausedWithin(written_ - std::chrono::milliseconds(5), last_) == 0)
            msNoPause.push_back(latency);
    }

    std::array<QWidget*, 4> targets_;
    TMachinePauses& pauses_;
    bool open_ = false;
    bool accepted_ = false;
    std::array<bool, 4> armed_{};
    std::array<bool, 4> painted_{};
    TClock::time_point written_;
    TClock::time_point last_;
};

std::vector<double> gAll[2];
std::vector<double> gAllNoPause[2];

TFigures Result(const TLatencyMeter& m, bool console, bool count)
{
    if (count) {
        gAll[console ? 0 : 1].insert(gAll[console ? 0 : 1].end(), m.ms.begin(), m.ms.end());
        gAllNoPause[console ? 0 : 1].insert(gAllNoPause[console ? 0 : 1].end(), m.msNoPause.begin(), m.msNoPause.end());
    }
    return {{"p50 ms", Median(m.ms)},
            {"p99 ms", Percentile(m.ms, 0.99)},
            {"max ms", Spread(m.ms).max},
            {"replies", double(m.ms.size())},
            {"not shown in time", double(m.missing)}};
}

TFigures ConsoleRun(int replies, bool count, TMachinePauses& pauses, bool& failed)
{
    TPtyBoard pty;
    TBoardPlayer board(pty);
    TPromptGuard prompt;
    auto form = std::make_unique<TMainForm>();
    TComPortSettings s = form->ComPort1.Settings();
    s.port = pty.Path();
    form->ComPort1.SetSettings(s);
    form->show();
    RunLoopFor(300);

    const std::array<QWidget*, 4> targets = {form->Distance, form->Direction, form->ThermoMeter, form->AmperMeter};
    TLatencyMeter meter(targets, pauses);
    meter.wanted = replies;
    const std::array<TVrGraphicImageControl*, 4> instruments = {form->Distance, form->Direction, form->ThermoMeter,
                                                                form->AmperMeter};
    for (int i = 0; i < 4; ++i)
        QObject::connect(instruments[std::size_t(i)], &TVrGraphicImageControl::repaintRequested, [&meter, i] { meter.Armed(i); });
    QObject::connect(form.get(), &TMainForm::MeasurementAccepted, [&meter] { meter.Accepted(); });
    board.onMeasurementWritten = [&] { meter.Written(board.lastWritten); };
    gApp->paintEnded = [&meter](QObject* o) { meter.PaintEnded(o); };

    form->Connect->click();
    if (!WaitUntil([&] { return form->Connect->text() == QLatin1String("Connected"); }, 5000)) {
        std::printf("    the console did not take the connect acknowledgement\n");
        failed = true;
    } else {
        form->StartStop->click();
        if (!WaitUntil([&] { return meter.Done(); }, (replies + 20) * 400)) {
            std::printf("    only %d of %d measurements shown in time\n", int(meter.ms.size()), replies);
            failed = true;
        }
    }
    gApp->paintEnded = nullptr;
    board.onMeasurementWritten = nullptr;
    form->MeasureTimer.stop();
    form.reset();
    QCoreApplication::processEvents();
    return Result(meter, true, count);
}

TFigures MinimalRun(int replies, bool count, TMachinePauses& pauses, bool& failed)
{
    TPtyBoard pty;
    TBoardPlayer board(pty);
    auto poller = std::make_unique<TMinimalPoller>();
    poller->show();
    RunLoopFor(300);

    const std::array<QWidget*, 4> targets = {poller->labels[0], poller->labels[1], poller->labels[2], poller->labels[3]};
    TLatencyMeter meter(targets, pauses);
    meter.wanted = replies;
    meter.waitUnasked = true;
    int shown = 0;
    board.onMeasurementWritten = [&] {
        meter.Written(board.lastWritten);
        shown = poller->Shown();
    };
    gApp->paintEnded = [&](QObject* o) {
        // The labels were set once the poller counted the measurement.
        if (poller->Shown() > shown) {
            shown = poller->Shown();
            meter.Accepted();
        }
        meter.PaintEnded(o);
    };
    if (!poller->Open(pty.Path())) {
        std::printf("    the minimal poller could not open the line\n");
        failed = true;
    } else {
        poller->StartPolling();
        if (!WaitUntil([&] { return meter.Done(); }, (replies + 20) * 400)) {
            std::printf("    only %d of %d measurements shown in time\n", int(meter.ms.size()), replies);
            failed = true;
        }
    }
    gApp->paintEnded = nullptr;
    board.onMeasurementWritten = nullptr;
    poller.reset();
    QCoreApplication::processEvents();
    return Result(meter, false, count);
}

void PrintPooled(const char* label, int side)
{
    std::printf("    %-8s all %4zu replies: p50 %6.2f ms, p99 %6.2f ms, max %6.2f ms; without machine pauses (%zu): "
                "p50 %6.2f ms, p99 %6.2f ms\n",
                label, gAll[side].size(), Median(gAll[side]), Percentile(gAll[side], 0.99), Spread(gAll[side]).max,
                gAllNoPause[side].size(), Median(gAllNoPause[side]), Percentile(gAllNoPause[side], 0.99));
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    ChooseDisplayPlatform();
    TBenchApplication app(argc, argv);
    gApp = &app;
    const QStringList args = QCoreApplication::arguments();
    const int runs = std::max(5, Option(args, QStringLiteral("--runs"), QStringLiteral("5")).toInt());
    const int replies = std::max(20, Option(args, QStringLiteral("--replies"), QStringLiteral("100")).toInt());

    std::printf("Reply-to-display latency (platform %s): last byte of a measurement written -> all four shown "
                "painted; 1 warm-up of 20 + %d runs of %d replies each\n",
                qPrintable(QGuiApplication::platformName()), runs, replies);
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        std::printf("  NOTE: offscreen: run it under xvfb-run to draw through a display server\n");
    std::fflush(stdout);

    TMachinePauses pauses;
    bool failed = false;
    const TPairResult r = RunPaired(
        {1, runs, false},
        [&](int run) { return ConsoleRun(run < 0 ? 20 : replies, run >= 0, pauses, failed); },
        [&](int run) { return MinimalRun(run < 0 ? 20 : replies, run >= 0, pauses, failed); });
    PrintPaired(r, "the console: Distance, Direction, ThermoMeter and AmperMeter painted",
                "minimal poller: its four QLabels painted");
    PrintPooled("console", 0);
    PrintPooled("minimal", 1);
    std::printf("    machine pauses seen: %d, longest %lld ms\n", pauses.Count(), (long long)pauses.Longest());
    PrintGoal("console p50 over all replies, settle (20 ms) + 1 ms", Median(gAll[0]), 21.0, " ms");
    return failed ? 1 : 0;
}
