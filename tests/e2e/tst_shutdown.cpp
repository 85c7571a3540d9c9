// SPDX-License-Identifier: GPL-3.0-or-later
// The tarmisk program itself, stopped from outside: a termination signal
// closes it the way its close box does, so the port settings the operator
// chose are stored on the way out.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

QString ConsoleProgram()
{
    const QString fromEnv = qEnvironmentVariable("TARMISK_BIN");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../../console/tarmisk");
}

} // namespace

class TestShutdown : public QObject {
    Q_OBJECT
private slots:
    void signalStoresPortSettings_data();
    void signalStoresPortSettings();
};

void TestShutdown::signalStoresPortSettings_data()
{
    QTest::addColumn<int>("sig");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT (Ctrl-C)") << int(SIGINT);
    QTest::newRow("SIGHUP (terminal closed)") << int(SIGHUP);
}

void TestShutdown::signalStoresPortSettings()
{
    QFETCH(int, sig);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString config = home.filePath(QStringLiteral("config"));
    const QString hive = config + QStringLiteral("/tarmisk/HKEY_CURRENT_USER.ini");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess console;
    console.setProcessEnvironment(env);
    console.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    console.start(ConsoleProgram(), {});
    QVERIFY2(console.waitForStarted(5000), qPrintable(console.errorString()));

    // The first start writes the parameter defaults; the port settings are
    // written only when the window closes.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(hive), 10000);
    QTest::qWait(300);
    QVERIFY(!QSettings(hive, QSettings::IniFormat).contains(QStringLiteral("Comport/ComPort1/BaudRate")));

    QCOMPARE(::kill(pid_t(console.processId()), sig), 0);
    QVERIFY(console.waitForFinished(10000));
    QCOMPARE(console.exitStatus(), QProcess::NormalExit);
    QCOMPARE(console.exitCode(), 0);

    const QSettings stored(hive, QSettings::IniFormat);
    for (const char* name : {"Port", "BaudRate", "StopBits", "DataBits", "Parity", "FlowControl"})
        QVERIFY2(stored.contains(QStringLiteral("Comport/ComPort1/") + QLatin1String(name)), name);
    QCOMPARE(stored.value(QStringLiteral("Comport/ComPort1/BaudRate")).toString(), QStringLiteral("9600"));
}

QTEST_GUILESS_MAIN(TestShutdown)
#include "tst_shutdown.moc"
