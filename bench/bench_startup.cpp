// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up to the first painted window, offscreen: the console's main
// window (TMainForm made as the tarmisk program makes it, shown, its first
// paint done and handed to the platform) against a minimal Qt window of the
// same size that paints once. Each start is a child process of its own: this
// program runs itself again with a mode, and the child tells the time from
// the moment it was started (just before the fork) to the end of its first
// paint, the steps on the way, and its peak resident memory (VmHWM) then.
//
//   bench_startup [--runs N]      (default 15 runs after 1 warm-up each)
//
// Both children run this same program, so both load the same shared
// libraries; settings live in a temporary folder that the warm-up fills, so
// every counted start reads existing settings, as an operator's does.
#include "benchharness.h"
#include "mainform.h"
#include "recordingprompt.h"
#include "termsignals.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

// The reference: a window that paints itself once, nothing else.
class TMinimalWindow : public QWidget {
public:
    TMinimalWindow()
    {
        setWindowTitle(QStringLiteral("Minimal"));
        setFixedSize(1352, 825);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Tarmisk v 1"));
    }
};

double MsSince(qint64 t0)
{
    return double(SteadyNs() - t0) / 1e6;
}

int Child(int argc, char** argv, const QString& mode, qint64 t0)
{
    const double atMain = MsSince(t0);
    TBenchApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tarmisk"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarmisk"));
    QApplication::setOrganizationName(QStringLiteral("Tarmisk"));
    QApplication::setQuitOnLastWindowClosed(false);
    const double atApp = MsSince(t0);

    // Boxes are recorded, not shown: a start that would put one up says so.
    TPromptGuard prompt;
    std::unique_ptr<QWidget> window;
    if (mode == QLatin1String("console")) {
        window = std::make_unique<TMainForm>();
        CloseOnTerminationSignals(window.get());
    } else {
        window = std::make_unique<TMinimalWindow>();
    }
    const double atWindow = MsSince(t0);

    bool painted = false;
    app.paintEnded = [&](QObject* o) {
        if (painted || o != window.get())
            return;
        painted = true;
        // The rest of this paint (the children, the copy to the platform)
        // belongs to the same event: the queued call runs once it is over.
        QMetaObject::invokeMethod(
            &app,
            [&] {
                const double atPaint = MsSince(t0);
                std::printf("MAIN_MS %.3f\nAPP_MS %.3f\nWINDOW_MS %.3f\nPAINT_MS %.3f\nPEAK_KIB %ld\nBOXES %d\n", atMain,
                            atApp, atWindow, atPaint, ProcStatusKiB("VmHWM"), int(prompt->boxes.size()));
                for (const auto& b : prompt->boxes)
                    std::printf("box: %s\n", qPrintable(b.text));
                std::fflush(stdout);
                QCoreApplication::quit();
            },
            Qt::QueuedConnection);
    };
    window->show();
    QTimer::singleShot(30000, &app, [] { QCoreApplication::exit(3); });
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.contains(QStringLiteral("--child")))
        return Child(argc, argv, Option(args, QStringLiteral("--child")), Option(args, QStringLiteral("--t0")).toLongLong());

    QCoreApplication app(argc, argv);
    const int runs = std::max(5, Option(args, QStringLiteral("--runs"), QStringLiteral("15")).toInt());
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    const QStringList env = {QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                             QStringLiteral("XDG_CONFIG_HOME=") + home.filePath(QStringLiteral("config")),
                             QStringLiteral("XDG_RUNTIME_DIR=") + home.path()};

    bool failed = false;
    const auto start = [&](const char* mode) {
        return [&, mode](int) -> TFigures {
            const TChildResult r = RunSelf({QStringLiteral("--child"), QLatin1String(mode)}, env);
            if (r.values.count("BOXES") && r.values.at("BOXES") > 0)
                std::printf("    the %s child put up %g box(es) on the way\n", mode, r.values.at("BOXES"));
            if (!r.ok || !r.values.count("PAINT_MS")) {
                std::printf("    the %s child failed\n", mode);
                failed = true;
                return {};
            }
            const auto v = [&](const char* k) { return r.values.count(k) ? r.values.at(k) : std::nan(""); };
            return {{"to main() ms", v("MAIN_MS")},
                    {"app made ms", v("APP_MS")},
                    {"window made ms", v("WINDOW_MS")},
                    {"first paint ms", v("PAINT_MS")},
                    {"peak MiB", MiB(long(v("PEAK_KIB")))}};
        };
    };

    std::printf("Start-up to the first painted window (offscreen; each start a child process; times from the "
                "fork; peak = VmHWM at the first paint), 1 warm-up + %d runs each:\n",
                runs);
    const TPairResult r = RunPaired({1, runs, false}, start("console"), start("minimal"));
    if (failed)
        return 1;
    PrintPaired(r, "the console's main window (TMainForm), shown, first paint done",
                "a minimal QWidget of the same size that paints once");
    PrintGoal("first paint, console / minimal (median)", r.Ratio("first paint ms"), 1.5, "x");
    PrintGoal("peak memory, console - minimal (median)", r.Difference("peak MiB"), 5.0, " MiB");
    return 0;
}
