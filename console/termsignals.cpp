// SPDX-License-Identifier: GPL-3.0-or-later
#include "termsignals.h"

#include "signalpipe.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

void CloseOnTerminationSignals(QWidget* window)
{
    const int fd = TerminationSignalFd();
    if (fd < 0)
        return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window = QPointer<QWidget>(window)] {
        TakeTerminationSignals();
        if (!window)
            return;
        // Boxes may be open, even one on top of another, each with an event
        // loop of its own: close them all, close the window (which stores
        // the port settings), then leave every event loop.
        for (int guard = 0; guard < 1000; ++guard) {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                break;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->hide();
        }
        window->close();
        QCoreApplication::exit(0);
    });
}
