// SPDX-License-Identifier: GPL-3.0-or-later
// The tarmisk program on the command line: --help and --version answer
// without any display, a machine without a display gets one line and exit
// status 1 (never Qt's abort), a wrong command line gets one line and 2, and
// --port replaces the stored port, which is stored when the window closes.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// TARMISK_BIN, when set and not empty, names the program outright. Otherwise the path is taken
// relative to this test's own folder, two levels up. A test in /b/tests/e2e thus runs
// /b/console/tarmisk.
QString ConsoleProgram()
{
    const QString fromEnv = qEnvironmentVariable("TARMISK_BIN");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../../console/tarmisk");
}

// The defaults are what a run that timed out reports, since RunBare returns this struct untouched
// then. A CrashExit status therefore fails every check that wants NormalExit.
struct TRun {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out;
    QString err;
};

// The program with an environment of PATH and HOME only, plus `extra`.
TRun RunBare(const QStringList& arguments, const QStringList& extra = {})
{
    // Built empty rather than from the system environment, so the caller's DISPLAY,
    // WAYLAND_DISPLAY and QT_QPA_PLATFORM never reach the program.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("HOME"), QDir::homePath());
    // Each entry is split at its first '='. "DISPLAY=:87" gives the name DISPLAY and the value
    // ":87", and any later '=' stays in the value. An entry whose name is already set replaces the
    // earlier value.
    for (const QString& assignment : extra)
        env.insert(assignment.section(QLatin1Char('='), 0, 0), assignment.section(QLatin1Char('='), 1));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(ConsoleProgram(), arguments);
    TRun run;
    // After 20 s the program is killed and reaped. The defaults then go back to the caller.
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return run;
    }
    run.exitCode = p.exitCode();
    run.status = p.exitStatus();
    // Read only after the process has finished, so the whole output is there; decoded in the local
    // 8-bit encoding.
    run.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(p.readAllStandardError());
    return run;
}

// An X display number nobody serves here.
QString UnservedDisplay()
{
    // A number counts as free when neither the X socket nor the lock file exists for it. If all of
    // 87 to 119 are taken, the result is empty and noDisplayOneLine skips the row that needs it.
    for (int n = 87; n < 120; ++n)
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) && !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return QStringLiteral(":%1").arg(n);
    return {};
}

} // namespace

class TestConsoleProgram : public QObject {
    Q_OBJECT
private slots:
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();
    void noDisplayOneLine_data();
    void noDisplayOneLine();
    void wrongCommandLine_data();
    void wrongCommandLine();
    void portStoredOnClose();
};

void TestConsoleProgram::answersWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("--version") << QStringList{"--version"} << "tarmisk 1.0";
    QTest::newRow("--help") << QStringList{"--help"} << "Usage: tarmisk [--port DEVICE] [FILE.log]";
    // The short form -h is answered even when a file is named before it.
    QTest::newRow("-h with a file") << QStringList{"x.log", "-h"} << "Usage: tarmisk [--port DEVICE] [FILE.log]";
}

void TestConsoleProgram::answersWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, firstLine);
    const TRun run = RunBare(arguments);
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    // Only the first line is fixed; the rest of the help text may change. The check after it wants
    // the output to end with a newline.
    QCOMPARE(run.out.section(QLatin1Char('\n'), 0, 0), firstLine);
    QVERIFY(run.out.endsWith(QLatin1Char('\n')));
    // An answer on stdout must leave stderr empty.
    QCOMPARE(run.err, QString());
}

void TestConsoleProgram::noDisplayOneLine_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("says");
    // Looked up while the rows are built. When it is empty, that row gets "DISPLAY=" and the test
    // body skips it.
    const QString unserved = UnservedDisplay();
    QTest::newRow("no display at all") << QStringList{} << "neither DISPLAY nor WAYLAND_DISPLAY is set";
    QTest::newRow("an X display that does not answer")
        << QStringList{"DISPLAY=" + unserved} << QStringLiteral("the X display \"%1\" does not answer").arg(unserved);
    QTest::newRow("X asked for, no DISPLAY") << QStringList{"QT_QPA_PLATFORM=xcb"} << "DISPLAY is not set";
    // The runtime directory is the temp folder, where no compositor listens. Only the word
    // "wayland" is required in the message.
    QTest::newRow("Wayland asked for, nobody there")
        << QStringList{"QT_QPA_PLATFORM=wayland", "XDG_RUNTIME_DIR=" + QDir::tempPath()} << "wayland";
}

void TestConsoleProgram::noDisplayOneLine()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, says);
    // Asks again rather than trusting the row, because the data function may have run at a
    // different moment.
    if (QTest::currentDataTag() == QLatin1String("an X display that does not answer") && UnservedDisplay().isEmpty())
        QSKIP("every X display number is in use here");
    const TRun run = RunBare({}, environment);
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QString());
    // Exactly one newline on stderr: one line, with nothing from Qt after it.
    QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
    // On failure the whole of stderr is printed, so the actual message can be seen.
    QVERIFY2(run.err.startsWith(QStringLiteral("tarmisk: ")) && run.err.contains(says), qPrintable(run.err));
}

void TestConsoleProgram::wrongCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << "unknown option --frobnicate";
    QTest::newRow("--port without a device") << QStringList{"--port"} << "--port needs a serial device";
    QTest::newRow("two files") << QStringList{"a.log", "b.log"} << "one log file at a time";
}

void TestConsoleProgram::wrongCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    // Said before any display is looked for.
    const TRun run = RunBare(arguments);
    QCOMPARE(run.status, QProcess::NormalExit);
    // Status 2 tells a wrong command line apart from status 1, the missing display.
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QString());
    // The message must follow the "tarmisk: " prefix directly; anything may come after it.
    QVERIFY2(run.err.startsWith(QStringLiteral("tarmisk: ") + says), qPrintable(run.err));
    QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
}

void TestConsoleProgram::portStoredOnClose()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString config = home.filePath(QStringLiteral("config"));
    const QString runtime = home.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(runtime));
    // Qt expects the runtime directory to belong to the user with mode 0700, so it is set that way
    // here.
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The INI file the program writes under XDG_CONFIG_HOME. Its appearing is the sign that the
    // program has started.
    const QString hive = config + QStringLiteral("/tarmisk/HKEY_CURRENT_USER.ini");

    const auto runConsole = [&](const QStringList& arguments) {
        // Unlike RunBare, the caller's environment is kept, but home, configuration and runtime
        // point into the temporary folder. The offscreen platform lets the window open without a
        // display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess console;
        console.setProcessEnvironment(env);
        // The program's output goes straight to the test's own output, where it can be seen on
        // failure.
        console.setProcessChannelMode(QProcess::ForwardedChannels);
        console.start(ConsoleProgram(), arguments);
        QVERIFY2(console.waitForStarted(5000), qPrintable(console.errorString()));
        // The parameters are written at the start; wait for them, so the
        // window is up before it is closed.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(hive), 15000);
        QTest::qWait(300);
        // A process ended by SIGTERM's default action would show as CrashExit. The checks below
        // therefore need the program to catch the signal and close its window normally, which
        // stores the port.
        QCOMPARE(::kill(pid_t(console.processId()), SIGTERM), 0);
        QVERIFY(console.waitForFinished(10000));
        QCOMPARE(console.exitStatus(), QProcess::NormalExit);
        QCOMPARE(console.exitCode(), 0);
    };

    runConsole({QStringLiteral("--port"), QStringLiteral("/dev/ttyTARMISK7")});
    // A fresh QSettings on each check reads the file as the finished process left it.
    QCOMPARE(QSettings(hive, QSettings::IniFormat).value(QStringLiteral("Comport/ComPort1/Port")).toString(),
             QStringLiteral("/dev/ttyTARMISK7"));
    // A start without --port keeps the stored one; another --port replaces it.
    runConsole({});
    QCOMPARE(QSettings(hive, QSettings::IniFormat).value(QStringLiteral("Comport/ComPort1/Port")).toString(),
             QStringLiteral("/dev/ttyTARMISK7"));
    // The "--port=DEVICE" form must work as well as two separate words.
    runConsole({QStringLiteral("--port=/dev/ttyUSB3")});
    QCOMPARE(QSettings(hive, QSettings::IniFormat).value(QStringLiteral("Comport/ComPort1/Port")).toString(),
             QStringLiteral("/dev/ttyUSB3"));
}

QTEST_GUILESS_MAIN(TestConsoleProgram)
#include "tst_consoleprogram.moc"
