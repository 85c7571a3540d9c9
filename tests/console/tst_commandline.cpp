// SPDX-License-Identifier: GPL-3.0-or-later
// The tarmisk program's command line and its display decision, as plain
// logic: what each command line asks for, and whether (and on which
// platform) a window can be shown for the facts of a machine.
#include "commandline.h"

#include <QTest>

// Registers the enum so it can be a QTest data column and be compared with QCOMPARE.
Q_DECLARE_METATYPE(TCommandLine::TAction)

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void helpNamesEveryOption();
    void display_data();
    void display();
};

// Rows hold only the arguments after the program name. The error column is a substring the error
// must contain, and an empty value means no error at all.
void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<TCommandLine::TAction>("action");
    QTest::addColumn<QString>("logFile");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("error"); // a part of the error line

    // Short aliases keep the rows on one line.
    const auto run = TCommandLine::Run;
    const auto error = TCommandLine::Error;
    QTest::newRow("nothing: the console as always") << QStringList{} << run << "" << "" << "";
    QTest::newRow("a log file") << QStringList{"day 1.log"} << run << "day 1.log" << "" << "";
    // After "--" every argument is a file name, even one that looks like an option.
    QTest::newRow("a file after --") << QStringList{"--", "--port"} << run << "--port" << "" << "";
    // A lone "-" is taken as a file name, not as an option.
    QTest::newRow("a file named -") << QStringList{"-"} << run << "-" << "" << "";
    QTest::newRow("--port DEVICE") << QStringList{"--port", "/dev/ttyACM0"} << run << "" << "/dev/ttyACM0" << "";
    QTest::newRow("--port=DEVICE and a file")
        << QStringList{"--port=/dev/serial/by-id/usb-board", "a.log"} << run << "a.log"
        << "/dev/serial/by-id/usb-board" << "";
    // Qt's own options are skipped together with their values, including the separate ones after
    // -platform and --style, so a.log is the only file left.
    QTest::newRow("Qt's own options pass") << QStringList{"-platform", "offscreen", "-reverse", "--style", "Fusion",
                                                          "-stylesheet=x.qss", "a.log"}
                                           << run << "a.log" << "" << "";
    QTest::newRow("--help") << QStringList{"--help"} << TCommandLine::Help << "" << "" << "";
    // -h gives Help even though an unknown option comes before it.
    QTest::newRow("-h beats a wrong option") << QStringList{"--bogus", "-h"} << TCommandLine::Help << "" << "" << "";
    // --version wins over a file name, and logFile is then expected to be empty.
    QTest::newRow("--version") << QStringList{"a.log", "--version"} << TCommandLine::Version << "" << "" << "";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << error << "" << "" << "unknown option --bogus";
    QTest::newRow("--port without a device") << QStringList{"--port"} << error << "" << "" << "--port needs";
    // An empty value after "=" counts as a missing device, just like a bare --port.
    QTest::newRow("--port= empty") << QStringList{"--port=", "a.log"} << error << "" << "" << "--port needs";
    QTest::newRow("two files") << QStringList{"a.log", "b.log"} << error << "" << "" << "one log file at a time";
    // An empty argument is rejected instead of being taken as the log file.
    QTest::newRow("an empty file name") << QStringList{""} << error << "" << "" << "empty";
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(TCommandLine::TAction, action);
    QFETCH(QString, logFile);
    QFETCH(QString, port);
    QFETCH(QString, error);

    const TCommandLine line = ParseCommandLine(arguments);
    QCOMPARE(line.action, action);
    QCOMPARE(line.logFile, logFile);
    // The port is compared only when the action is Run. For Help, Version and Error, its value is
    // not checked.
    if (action == TCommandLine::Run)
        QCOMPARE(line.port, port);
    // An empty expected substring is contained in any string. The next check therefore ties an
    // empty error to the rows that expect none.
    QVERIFY2(line.error.contains(error), qPrintable(line.error));
    QCOMPARE(line.error.isEmpty(), error.isEmpty());
    // The error must fit on one line.
    QVERIFY(!line.error.contains(QLatin1Char('\n')));
}

void TestCommandLine::helpNamesEveryOption()
{
    // The program name passed in appears in the usage line.
    const QString help = CommandLineHelp(QStringLiteral("tarmisk"));
    QVERIFY(help.startsWith(QStringLiteral("Usage: tarmisk [--port DEVICE] [FILE.log]\n")));
    for (const char* option : {"--port DEVICE", "--help", "--version", "FILE.log"})
        QVERIFY2(help.contains(QLatin1String(option)), option);
    // The version text ends with a newline, so it can be printed as it is.
    QVERIFY(CommandLineVersion().startsWith(QStringLiteral("tarmisk 1.")));
    QVERIFY(CommandLineVersion().endsWith(QLatin1Char('\n')));
}

// The two answer columns replace real probing of an X or Wayland display. The expected platform is
// empty when Qt's own choice is to be kept.
void TestCommandLine::display_data()
{
    // Each row: the environment, which plugins exist, which displays answer;
    // then whether a window can be shown, the platform to ask for instead of
    // Qt's guess, and a part of the problem line.
    QTest::addColumn<QString>("qpaPlatform");
    QTest::addColumn<QString>("platformArgument");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("waylandDisplay");
    QTest::addColumn<QString>("sessionType");
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QStringList>("plugins");
    QTest::addColumn<bool>("xAnswers");
    QTest::addColumn<bool>("waylandAnswers");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("problem");

    // The plugin list without the two Wayland plugins. withWayland adds them for the rows that
    // need them.
    const QStringList debian{"xcb", "offscreen", "minimal", "eglfs", "vnc"};
    const QStringList withWayland = debian + QStringList{"wayland", "wayland-egl"};
    QTest::newRow("X desktop") << "" << "" << ":0" << "" << "x11" << "" << debian << true << false << true << "" << "";
    QTest::newRow("nothing set") << "" << "" << "" << "" << "" << "" << debian << false << false << false << ""
                                 << "neither DISPLAY nor WAYLAND_DISPLAY is set";
    // DISPLAY is set but does not answer and Wayland is not set, so the problem names the dead
    // display.
    QTest::newRow("X display gone") << "" << "" << ":5" << "" << "" << "" << debian << false << false << false << ""
                                    << "the X display \":5\" does not answer, and WAYLAND_DISPLAY is not set";
    QTest::newRow("offscreen asked") << "offscreen" << "" << "" << "" << "" << "" << debian << false << false << true
                                     << "" << "";
    // The -platform argument wins over QT_QPA_PLATFORM, and offscreen needs no display.
    QTest::newRow("-platform offscreen beats QT_QPA_PLATFORM=xcb")
        << "xcb" << "offscreen" << "" << "" << "" << "" << debian << false << false << true << "" << "";
    QTest::newRow("xcb asked, no DISPLAY") << "xcb" << "" << "" << "" << "" << "" << debian << false << false << false
                                           << "" << "(xcb: DISPLAY is not set)";
    // The list names wayland first. WAYLAND_DISPLAY is unset and the X display on :0 answers, so
    // the choice succeeds and no platform is forced.
    QTest::newRow("a list: the second starts") << "wayland;xcb" << "" << ":0" << "" << "" << "" << debian << true
                                               << false << true << "" << "";
    QTest::newRow("plugin missing") << "linuxfb" << "" << "" << "" << "" << "" << debian << false << false << false
                                    << "" << "\"linuxfb\" is not installed";
    QTest::newRow("Wayland session") << "" << "" << ":0" << "wayland-0" << "wayland" << "KDE" << withWayland << true
                                     << true << true << "" << "";
    // The Wayland plugin is missing but X answers, so xcb is asked for explicitly.
    QTest::newRow("Wayland session without Qt's Wayland plugin: X")
        << "" << "" << ":0" << "wayland-0" << "wayland" << "KDE" << debian << true << true << true << "xcb" << "";
    // The desktop string holds GNOME inside a colon-separated list. The choice succeeds and leaves
    // the platform to Qt.
    QTest::newRow("GNOME on Wayland: Qt takes X") << "" << "" << ":0" << "wayland-0" << "wayland" << "ubuntu:GNOME"
                                                 << withWayland << true << true << true << "" << "";
    // Only Wayland is present and no session type is set, so the wayland platform is asked for
    // instead of leaving Qt to guess.
    QTest::newRow("Wayland only, no session type")
        << "" << "" << "" << "wayland-1" << "" << "" << withWayland << false << true << true << "wayland" << "";
    // Wayland answers but its plugin is missing, so the problem line names the qt6-wayland
    // package.
    QTest::newRow("Wayland only, plugin missing") << "" << "" << "" << "wayland-1" << "" << "" << debian << false
                                                  << true << false << "" << "qt6-wayland";
}

void TestCommandLine::display()
{
    QFETCH(QString, qpaPlatform);
    QFETCH(QString, platformArgument);
    QFETCH(QString, display);
    QFETCH(QString, waylandDisplay);
    QFETCH(QString, sessionType);
    QFETCH(QString, desktop);
    QFETCH(QStringList, plugins);
    QFETCH(bool, xAnswers);
    QFETCH(bool, waylandAnswers);
    QFETCH(bool, ok);
    QFETCH(QString, platform);
    QFETCH(QString, problem);

    TDisplayFacts facts;
    facts.qpaPlatform = qpaPlatform;
    facts.platformArgument = platformArgument;
    facts.display = display;
    facts.waylandDisplay = waylandDisplay;
    facts.sessionType = sessionType;
    facts.desktop = desktop;
    facts.plugins = plugins;
    QStringList xAsked;
    // Records every X display name that ChooseDisplay probes, so the test can check which displays
    // were tried.
    facts.xAnswers = [&](const QString& name) {
        xAsked << name;
        return xAnswers;
    };
    // The Wayland probe ignores the name it is given and returns the row's answer.
    facts.waylandAnswers = [&](const QString&) { return waylandAnswers; };

    const TDisplayChoice choice = ChooseDisplay(facts);
    QCOMPARE(choice.ok, ok);
    QCOMPARE(choice.platform, platform);
    QVERIFY2(choice.problem.contains(problem), qPrintable(choice.problem));
    // The problem text is empty exactly when a window can be shown.
    QCOMPARE(choice.problem.isEmpty(), ok);
    QVERIFY(!choice.problem.contains(QLatin1Char('\n')));
    // Each X probe must be for the DISPLAY of the row. A row with no probe passes this loop
    // without checking anything.
    for (const QString& asked : xAsked)
        QCOMPARE(asked, display); // only the display named is tried
}

QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
