// SPDX-License-Identifier: GPL-3.0-or-later
// Time of one full repaint of the ammeter as the main window configures it
// (97 x 273, 0 to 10 A, three bands, two peak triangles): the mean over many
// repaints, for the off-screen drawing alone, for a repaint of the shown
// widget (drawing plus the copy to the screen), and for a changed value,
// which requests that repaint itself.
#include "instruments.h"
#include "vrLineMeter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

double MeanMicroseconds(int runs, const std::function<void(int)>& once)
{
    for (int i = 0; i < 200; ++i) // warm up: font caches, image allocation
        once(i);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        once(i);
    return double(timer.nsecsElapsed()) / runs / 1000.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;

    QWidget window;
    window.resize(400, 750);
    TvrLineMeter meter(&window);
    ConfigureAmperMeter(meter);
    window.show();
    QApplication::processEvents();

    const double render = MeanMicroseconds(runs, [&](int) { meter.Render(); });
    const double repaint = MeanMicroseconds(runs, [&](int) { meter.repaint(); });
    const double change = MeanMicroseconds(runs, [&](int i) { meter.Value()->SetValue(i % 2 ? 0.35 : 0.36); });

    std::printf("ammeter 97x273, mean over %d repaints (platform %s)\n", runs,
                qPrintable(QGuiApplication::platformName()));
    std::printf("  off-screen drawing (Render)        %8.1f us\n", render);
    std::printf("  full repaint of the shown widget   %8.1f us\n", repaint);
    std::printf("  value change -> repaint            %8.1f us\n", change);
    return 0;
}
