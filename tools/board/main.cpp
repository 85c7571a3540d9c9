// SPDX-License-Identifier: GPL-3.0-or-later
// tarmisk-board: a simulated VCM controller board on a pseudo-terminal.
#include "boardapp.h"
#include "options.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarmisk-board"));

    TBoardOptions options;
    QString message;
    // Help text goes to stdout with exit code 0 and a bad option to stderr with code 2. A failed
    // start exits with 1, and only prRun goes on to the board.
    switch (ParseBoardOptions(QCoreApplication::arguments(), options, message)) {
    case prHelp:
        std::fputs(message.toLocal8Bit().constData(), stdout);
        return 0;
    case prError:
        std::fprintf(stderr, "tarmisk-board: %s\nTry tarmisk-board --help.\n", message.toLocal8Bit().constData());
        return 2;
    case prRun:
        break;
    }

    TBoardApp board(options);
    QString error;
    if (!board.Start(error)) {
        std::fprintf(stderr, "tarmisk-board: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    // The Qt event loop drives the board from here until the application quits.
    return QCoreApplication::exec();
}
