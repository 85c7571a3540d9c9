// SPDX-License-Identifier: GPL-3.0-or-later
// The tarmisk program's command line and the display it needs, decided
// before any Qt application object exists:
//
//   tarmisk [--port DEVICE] [FILE.log]
//   tarmisk --help | --version
//
// ParseCommandLine is plain logic over the arguments. The options Qt's own
// application object takes (-platform NAME, -style NAME, -reverse, ...) are
// let through untouched, so that they still reach it.
//
// ChooseDisplay decides whether a window can be shown at all: Qt ends the
// program with an abort when its platform plugin cannot start, so the
// program asks first and says so in one line instead. The facts it decides
// on (the environment, which platform plugins exist, whether an X display or
// a Wayland socket answers) are handed in, so the decision itself is plain
// logic; ProbeDisplay gathers them from the running system.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What the command line asks for.
struct TCommandLine {
    enum TAction { Run, Help, Version, Error };
    TAction action = Run;
    QString logFile; // a log file to open in the Log tab, as given
    QString port;    // --port: the serial device to use instead of the stored one
    QString error;   // for Error: what was wrong, one line
};

// `arguments` are argv without the program name.
TCommandLine ParseCommandLine(const QStringList& arguments);

// The texts of --help (for the program name given) and --version.
QString CommandLineHelp(const QString& program);
QString CommandLineVersion();

// The facts the display decision rests on.
struct TDisplayFacts {
    QString platformArgument;   // the value of a -platform argument, if any
    QString displayArgument;    // the value of a -display argument, if any
    QString qpaPlatform;        // QT_QPA_PLATFORM
    QString display;            // DISPLAY
    QString waylandDisplay;     // WAYLAND_DISPLAY
    QString sessionType;        // XDG_SESSION_TYPE
    QString desktop;            // XDG_CURRENT_DESKTOP and XDG_SESSION_DESKTOP
    QStringList plugins;        // platform plugins installed: "xcb", "wayland", ...
    // Whether the X display of that name accepts a connection.
    std::function<bool(const QString& display)> xAnswers;
    // Whether the Wayland compositor's socket of that name answers.
    std::function<bool(const QString& socket)> waylandAnswers;
};

struct TDisplayChoice {
    bool ok = false;
    // A platform to ask Qt for instead of its own guess, which would fail;
    // empty to leave the choice to Qt.
    QString platform;
    // Why no window can be shown, one line.
    QString problem;
};

TDisplayChoice ChooseDisplay(const TDisplayFacts& facts);

// The facts of this process: its arguments (argv without the program name),
// its environment, the installed plugins and real connection attempts.
TDisplayFacts ProbeDisplay(const QStringList& arguments);
