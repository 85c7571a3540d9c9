// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QFile>

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#ifndef TARMISK_VERSION
// Without a build-time version the console still prints a version line.
#define TARMISK_VERSION "unknown"
#endif

namespace {

// Qt's own options that take the next argument as their value
// (QGuiApplication, QApplication and the X11 platform), in either the
// "-name" or the "--name" form.
const QStringList& QtValueOptions()
{
    // Built once on the first call and shared afterwards; ParseCommandLine skips the argument
    // after each of these.
    static const QStringList names{
        QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"), QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"), QStringLiteral("session"), QStringLiteral("display"),
        QStringLiteral("geometry"), QStringLiteral("name"), QStringLiteral("title"), QStringLiteral("visual"),
        QStringLiteral("ncols"), QStringLiteral("cmap"), QStringLiteral("style"), QStringLiteral("stylesheet"),
    };
    return names;
}

// Qt's own options without a value, and those written "-name=value".
const QStringList& QtFlagOptions()
{
    static const QStringList names{
        QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("sync"),
        QStringLiteral("nograb"), QStringLiteral("dograb"),
    };
    return names;
}
// Matched as prefixes of the name without its dashes: "-style=fusion" gives "style=fusion", which
// starts with "style=". It is not in the value list, so it lands here and takes no extra argument.
const QStringList& QtJoinedOptions()
{
    static const QStringList names{
        QStringLiteral("style="), QStringLiteral("stylesheet="), QStringLiteral("qmljsdebugger="),
    };
    return names;
}

// "-name" or "--name" without its dashes; empty for anything else.
QString OptionName(const QString& arg)
{
    // "--" is tested first so "--name" loses both dashes; a lone "-" yields an empty name that
    // matches no option.
    if (arg.startsWith(QLatin1String("--")))
        return arg.mid(2);
    if (arg.startsWith(QLatin1Char('-')))
        return arg.mid(1);
    return {};
}

// The value of Qt's option `name` among the arguments, if given.
QString QtOptionValue(const QStringList& arguments, const QString& name)
{
    // The last argument is never looked at, since a value must follow; "--" ends the search, and
    // only the first occurrence counts: ["-platform", "xcb"] gives "xcb".
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--"))
            break;
        if (OptionName(arguments[i]) == name)
            return arguments[i + 1];
    }
    return {};
}

// A choice that carries only the reason the window cannot be shown.
TDisplayChoice Refuse(const QString& problem)
{
    TDisplayChoice choice;
    choice.problem = problem;
    return choice;
}

} // namespace

TCommandLine ParseCommandLine(const QStringList& arguments)
{
    TCommandLine line;
    bool help = false;
    bool version = false;
    QString error;
    QStringList files;
    // Only the first problem is kept, so the message names the earliest fault.
    const auto fail = [&](const QString& text) {
        if (error.isEmpty())
            error = text;
    };

    bool optionsEnd = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // A lone "-", anything after "--" and anything without a leading dash is a file. An empty
        // argument lands here too and is refused after the loop.
        if (optionsEnd || arg == QLatin1String("-") || !arg.startsWith(QLatin1Char('-'))) {
            files << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            help = true;
            continue;
        }
        if (arg == QLatin1String("--version")) {
            version = true;
            continue;
        }
        // An empty device comes from "--port" as the last argument or from "--port=" with nothing
        // after it.
        if (arg == QLatin1String("--port") || arg.startsWith(QLatin1String("--port="))) {
            QString device;
            if (arg == QLatin1String("--port")) {
                if (i + 1 < arguments.size())
                    device = arguments[++i];
            } else {
                // Seven characters are cut, leaving what follows the '='.
                device = arg.mid(int(std::strlen("--port=")));
            }
            if (device.isEmpty())
                fail(QStringLiteral("--port needs a serial device, for example --port /dev/ttyACM0"));
            else
                line.port = device;
            continue;
        }
        const QString name = OptionName(arg);
        if (QtValueOptions().contains(name)) {
            // When this is the last argument, i runs past the end and the loop simply stops.
            ++i; // its value belongs to Qt as well
            continue;
        }
        if (QtFlagOptions().contains(name))
            continue;
        if (std::any_of(QtJoinedOptions().cbegin(), QtJoinedOptions().cend(),
                        [&](const QString& joined) { return name.startsWith(joined); }))
            continue;
        fail(QStringLiteral("unknown option %1 (see --help)").arg(arg));
    }
    // These checks run after every option, and fail keeps an earlier option error ahead of them.
    if (files.size() > 1)
        fail(QStringLiteral("one log file at a time, not %1").arg(files.size()));
    else if (files.size() == 1 && files.constFirst().isEmpty())
        fail(QStringLiteral("the log file name is empty"));

    // Help wins over version, and version over an error, so "--help --bogus" still prints the
    // help; the log file is taken only when nothing went wrong.
    if (help) {
        line.action = TCommandLine::Help;
    } else if (version) {
        line.action = TCommandLine::Version;
    } else if (!error.isEmpty()) {
        line.action = TCommandLine::Error;
        line.error = error;
    } else if (!files.isEmpty()) {
        line.logFile = files.constFirst();
    }
    return line;
}

QString CommandLineHelp(const QString& program)
{
    // %1 becomes the program name that was passed in.
    return QStringLiteral(
               "Usage: %1 [--port DEVICE] [FILE.log]\n"
               "The operator console for the VCM controller board.\n"
               "\n"
               "  FILE.log        open this measurement log in the Log tab\n"
               "  --port DEVICE   use this serial port (for example /dev/ttyACM0) instead of\n"
               "                  the one chosen in Setup; it is kept when the window closes\n"
               "  --help          print this help and exit\n"
               "  --version       print the version and exit\n"
               "\n"
               "One console runs per user: a second start hands its log file to the running\n"
               "console, brings that to the front and exits. The options of Qt applications\n"
               "(-platform, -style, -reverse, ...) are understood as well.\n")
        .arg(program);
}

QString CommandLineVersion()
{
    return QStringLiteral("tarmisk %1\n").arg(QStringLiteral(TARMISK_VERSION));
}

TDisplayChoice ChooseDisplay(const TDisplayFacts& facts)
{
    // A -display argument overrides the DISPLAY variable.
    const QString xDisplay = facts.displayArgument.isEmpty() ? facts.display : facts.displayArgument;
    // An empty plugin list means it is not known what is installed, so every plugin counts as
    // present.
    const bool knowPlugins = !facts.plugins.isEmpty();
    const auto hasPlugin = [&](const QString& name) { return !knowPlugins || facts.plugins.contains(name); };

    // Why the X display cannot be used; empty when it can.
    const auto xProblem = [&]() -> QString {
        if (!hasPlugin(QStringLiteral("xcb")))
            return QStringLiteral("Qt's X11 plugin is not installed (Debian package qt6-qpa-plugins)");
        if (xDisplay.isEmpty())
            return QStringLiteral("DISPLAY is not set");
        // A missing probe counts as a display that does not answer.
        if (!facts.xAnswers || !facts.xAnswers(xDisplay))
            return QStringLiteral("the X display \"%1\" does not answer").arg(xDisplay);
        return {};
    };
    // Why Wayland cannot be used; `needSet`: an unset WAYLAND_DISPLAY
    // counts as none (otherwise the compositor's default socket is tried).
    const auto waylandProblem = [&](const QString& plugin, bool needSet) -> QString {
        if (needSet && facts.waylandDisplay.isEmpty())
            return QStringLiteral("WAYLAND_DISPLAY is not set");
        // With WAYLAND_DISPLAY unset the default socket "wayland-0" is probed.
        const QString socket = facts.waylandDisplay.isEmpty() ? QStringLiteral("wayland-0") : facts.waylandDisplay;
        if (!hasPlugin(plugin))
            return QStringLiteral("Qt's Wayland plugin is not installed (Debian package qt6-wayland)");
        if (!facts.waylandAnswers || !facts.waylandAnswers(socket))
            return QStringLiteral("the Wayland socket \"%1\" does not answer").arg(socket);
        return {};
    };

    // A -platform argument takes precedence over QT_QPA_PLATFORM.
    const QString asked = facts.platformArgument.isEmpty() ? facts.qpaPlatform : facts.platformArgument;
    if (!asked.trimmed().isEmpty()) {
        // Qt tries the platforms of a list in turn, and aborts when none
        // starts.
        QStringList problems;
        // Entries are split on ';', and options after ':' are dropped before lowercasing, so
        // "Wayland:foo;xcb" tries "wayland" and then "xcb". The first usable entry returns ok and
        // leaves the platform empty, and Qt keeps what was asked.
        for (const QString& entry : asked.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
            QString problem;
            if (name == QLatin1String("xcb"))
                problem = xProblem();
            else if (name.startsWith(QLatin1String("wayland")))
                problem = waylandProblem(name, false);
            else if (!hasPlugin(name))
                problem = QStringLiteral("Qt's platform plugin \"%1\" is not installed").arg(name);
            // Platforms other than X11 and Wayland, such as offscreen, only need their plugin.
            if (problem.isEmpty()) {
                TDisplayChoice choice;
                choice.ok = true;
                return choice;
            }
            problems << QStringLiteral("%1: %2").arg(name, problem);
        }
        // Every entry failed; the message lists the reason for each, as "name: problem".
        return Refuse(QStringLiteral("cannot show a window on the platform \"%1\" (%2)")
                          .arg(asked, problems.join(QLatin1String("; "))));
    }

    // Qt's own guess: Wayland in a Wayland session other than GNOME's,
    // otherwise X11.
    const bool qtTakesWayland = facts.sessionType.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0
                                && !facts.desktop.contains(QLatin1String("gnome"), Qt::CaseInsensitive);
    const QString onX = xProblem();
    const QString onWayland = waylandProblem(QStringLiteral("wayland"), true);
    TDisplayChoice choice;
    choice.ok = true;
    // When Qt's own guess works, no platform is forced. Otherwise the working one is set, X11
    // before Wayland; e.g. in a KDE Wayland session with no compositor socket but a live X
    // display, "xcb" is chosen.
    if (qtTakesWayland ? onWayland.isEmpty() : onX.isEmpty())
        return choice;
    if (onX.isEmpty()) {
        choice.platform = QStringLiteral("xcb");
        return choice;
    }
    if (onWayland.isEmpty()) {
        choice.platform = QStringLiteral("wayland");
        return choice;
    }
    // With neither variable set, one plain message replaces the two per-platform reasons.
    if (xDisplay.isEmpty() && facts.waylandDisplay.isEmpty())
        return Refuse(QStringLiteral("no display to show the window on: neither DISPLAY nor WAYLAND_DISPLAY is set"));
    return Refuse(QStringLiteral("no display to show the window on: %1, and %2").arg(onX, onWayland));
}

namespace {

// The platform plugins installed where Qt looks for them.
QStringList InstalledPlatformPlugins()
{
    // Searched in order: QT_QPA_PLATFORM_PLUGIN_PATH, then each QT_PLUGIN_PATH entry's platforms
    // folder, then Qt's built-in plugin folder.
    QStringList folders;
    const QString pluginPath = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!pluginPath.isEmpty())
        folders << pluginPath;
    for (const QString& path : qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << path + QStringLiteral("/platforms");
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");

    QStringList plugins;
    for (const QString& folder : folders) {
        const QStringList files = QDir(folder).entryList({QStringLiteral("libq*.so")}, QDir::Files);
        for (const QString& file : files) {
            // Strips the "libq" prefix and ".so" suffix: "libqxcb.so" has 10 characters, and
            // mid(4, 3) gives "xcb".
            QString name = file.mid(4, file.size() - 4 - 3); // libq<name>.so
            // Renamed so the hasPlugin("wayland") test in ChooseDisplay finds it.
            if (name == QLatin1String("wayland-generic"))
                name = QStringLiteral("wayland");
            plugins << name;
        }
    }
    // A plugin found in several folders is listed once.
    plugins.removeDuplicates();
    return plugins;
}

// Whether an X server lets us in at `display`, asked through the same
// library the X11 plugin uses (so an unreachable server or a refused
// authorisation are found out here, not by an abort in Qt).
bool XDisplayAnswers(const QString& display)
{
    // Loaded at run time, so a missing libxcb just answers no; RTLD_LOCAL keeps its symbols out of
    // the process's global lookup.
    void* xcb = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!xcb)
        return false;
    using TConnect = void* (*)(const char*, int*);
    using THasError = int (*)(void*);
    using TDisconnect = void (*)(void*);
    const auto connect = reinterpret_cast<TConnect>(::dlsym(xcb, "xcb_connect"));
    const auto hasError = reinterpret_cast<THasError>(::dlsym(xcb, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<TDisconnect>(::dlsym(xcb, "xcb_disconnect"));
    bool answers = false;
    if (connect && hasError && disconnect) {
        int screen = 0;
        // The screen number it reports is not used.
        void* connection = connect(display.toLocal8Bit().constData(), &screen);
        // xcb_connect returns a connection object even when it fails, so only the error check
        // tells success apart.
        answers = connection && hasError(connection) == 0;
        if (connection)
            disconnect(connection); // also frees a connection in error
    }
    ::dlclose(xcb);
    return answers;
}

// Whether a Wayland compositor listens on `socket` (a name in the runtime
// folder, or an absolute path).
bool WaylandAnswers(const QString& socket)
{
    // A connection already handed down is taken to work without a probe.
    if (qEnvironmentVariableIsSet("WAYLAND_SOCKET"))
        return true; // an open connection handed down by the launcher
    QString path = socket;
    if (!QDir::isAbsolutePath(path)) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return false;
        path = runtime + QLatin1Char('/') + socket;
    }
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    // The path must leave room for the terminating zero, which the zeroed address supplies; a
    // longer path counts as not answering.
    if (native.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A successful connect means something is listening; the socket is closed straight away, since
    // only the answer matters.
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return answers;
}

} // namespace

TDisplayFacts ProbeDisplay(const QStringList& arguments)
{
    TDisplayFacts facts;
    // Both are read from the raw arguments, before Qt has taken its own options out.
    facts.platformArgument = QtOptionValue(arguments, QStringLiteral("platform"));
    facts.displayArgument = QtOptionValue(arguments, QStringLiteral("display"));
    facts.qpaPlatform = qEnvironmentVariable("QT_QPA_PLATFORM");
    facts.display = qEnvironmentVariable("DISPLAY");
    facts.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    facts.sessionType = qEnvironmentVariable("XDG_SESSION_TYPE");
    facts.desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP") + QLatin1Char(':')
                    + qEnvironmentVariable("XDG_SESSION_DESKTOP");
    facts.plugins = InstalledPlatformPlugins();
    // ChooseDisplay reaches the display only through these two probes.
    facts.xAnswers = XDisplayAnswers;
    facts.waylandAnswers = WaylandAnswers;
    return facts;
}
