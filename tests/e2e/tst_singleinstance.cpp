// SPDX-License-Identifier: GPL-3.0-or-later
// One console per user. The running console is this test (a main window and
// the instance lock, wired as the program wires them) or a real tarmisk
// program; later starts are always the real program. A later start hands
// over its log file and ends with 0 while the running console opens the
// file; a lock left over by a console that died, whatever it says, never
// stops a start; two consoles started together leave exactly one running.
#include "logmodel.h"
#include "logsheet.h"
#include "logtesthelpers.h"
#include "mainform.h"
#include "recordingprompt.h"
#include "singleinstance.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

QString ConsoleProgram()
{
    const QString fromEnv = qEnvironmentVariable("TARMISK_BIN");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../../console/tarmisk");
}

// A log of two measurements, as the console writes one.
QByteArray TwoRowLog()
{
    return LogBytes({QStringLiteral("3,3"), QStringLiteral("0,0,Date"), QStringLiteral("1,0,Time"),
                     QStringLiteral("2,0,Distance"), QStringLiteral("0,1,12.05.2024"), QStringLiteral("1,1,10:00:01"),
                     QStringLiteral("2,1,12.34"), QStringLiteral("0,2,12.05.2024"), QStringLiteral("1,2,10:00:02"),
                     QStringLiteral("2,2,13.50")});
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void laterStartHandsOverItsFile();
    void laterStartWithoutFileOnlyRaises();
    void leftoverLockDoesNotBlock_data();
    void leftoverLockDoesNotBlock();
    void silentOwnerIsReported();
    void startedTogetherOneRuns();

private:
    // The real program with this test's runtime and settings folders.
    std::unique_ptr<QProcess> Start(const QStringList& arguments, const QString& workingDirectory = {})
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config_);
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (!workingDirectory.isEmpty())
            process->setWorkingDirectory(workingDirectory);
        process->start(ConsoleProgram(), arguments);
        return process;
    }
    // Waits, with events running, for a later start to end; its exit code.
    static int Finished(QProcess& process, int timeoutMs = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        while (process.state() != QProcess::NotRunning && clock.elapsed() < timeoutMs)
            QTest::qWait(20);
        if (process.state() != QProcess::NotRunning)
            return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }
    QString LockFile() const { return runtime_ + QLatin1Char('/') + ConsoleInstanceName() + QStringLiteral(".lock"); }

    std::unique_ptr<QTemporaryDir> dir_;
    QString runtime_;
    QString config_;
    QByteArray oldRuntime_;
    QByteArray oldConfig_;
};

void TestSingleInstance::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    runtime_ = dir_->filePath(QStringLiteral("run"));
    config_ = dir_->filePath(QStringLiteral("config"));
    QVERIFY(QDir().mkpath(runtime_));
    QVERIFY(QFile::setPermissions(runtime_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // This test's console looks for the lock where the programs it starts do.
    oldRuntime_ = qgetenv("XDG_RUNTIME_DIR");
    oldConfig_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_RUNTIME_DIR", runtime_.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", config_.toLocal8Bit());
    QCOMPARE(ConsoleInstanceFolder(), runtime_);
}

void TestSingleInstance::cleanup()
{
    qputenv("XDG_RUNTIME_DIR", oldRuntime_);
    qputenv("XDG_CONFIG_HOME", oldConfig_);
    dir_.reset();
}

void TestSingleInstance::laterStartHandsOverItsFile()
{
    TPromptGuard prompt;
    TMainForm form;
    TSingleInstance instance(ConsoleInstanceFolder(), ConsoleInstanceName());
    QCOMPARE(instance.Claim({}), TSingleInstance::Primary);
    QVERIFY2(instance.ErrorString().isEmpty(), qPrintable(instance.ErrorString()));
    ServeLaterStarts(instance, form);
    form.show();
    QCOMPARE(form.PageControl->currentWidget(), form.Measure);

    // Named relative to the later start's own folder.
    const QString logs = dir_->filePath(QStringLiteral("logs"));
    QVERIFY(QDir().mkpath(logs));
    WriteBytes(logs + QStringLiteral("/day 1.log"), TwoRowLog());
    QSignalSpy opened(form.Log, &TLogSheet::Opened);

    auto later = Start({QStringLiteral("day 1.log")}, logs);
    QCOMPARE(Finished(*later), 0);
    QTRY_COMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0).at(0).toString(), logs + QStringLiteral("/day 1.log"));
    QCOMPARE(form.PageControl->currentWidget(), form.Lg);
    QCOMPARE(form.Log->Grid().Cell(1, 2), QStringLiteral("12.34"));
    QCOMPARE(form.Log->Grid().Cell(2, 2), QStringLiteral("13.50"));
    QCOMPARE(form.Log->OpenFileName(), logs + QStringLiteral("/day 1.log"));
    QVERIFY2(prompt->boxes.isEmpty(), qPrintable(prompt->Texts().join(QLatin1Char('\n'))));

    // A file that is not there is told in the running console, as Open does.
    auto missing = Start({QStringLiteral("gone.log")}, logs);
    QCOMPARE(Finished(*missing), 0);
    QTRY_COMPARE(prompt->boxes.size(), 1);
    QVERIFY2(prompt->boxes.at(0).text.contains(QStringLiteral("does not exist")), qPrintable(prompt->Texts().join(' ')));
    QCOMPARE(form.Log->Grid().Cell(1, 2), QStringLiteral("12.34"));
}

void TestSingleInstance::laterStartWithoutFileOnlyRaises()
{
    TPromptGuard prompt;
    TMainForm form;
    TSingleInstance instance(ConsoleInstanceFolder(), ConsoleInstanceName());
    QCOMPARE(instance.Claim({}), TSingleInstance::Primary);
    ServeLaterStarts(instance, form);
    form.showMinimized();
    QSignalSpy requested(&instance, &TSingleInstance::Requested);
    QSignalSpy opened(form.Log, &TLogSheet::Opened);

    auto later = Start({});
    QCOMPARE(Finished(*later), 0);
    QCOMPARE(requested.count(), 1);
    QVERIFY(requested.at(0).at(0).toStringList().isEmpty());
    QTRY_VERIFY(!form.isMinimized());
    QVERIFY(form.isVisible());
    QCOMPARE(form.PageControl->currentWidget(), form.Measure);
    QTest::qWait(100);
    QCOMPARE(opened.count(), 0);
}

void TestSingleInstance::leftoverLockDoesNotBlock_data()
{
    // What the lock file says of its owner (empty: a real console that is
    // then killed), and how old it is.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("ageSeconds");

    QProcess exited;
    exited.start(QStringLiteral("true"), QStringList{});
    exited.waitForFinished();
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    const QByteArray selfName = QCoreApplication::applicationName().toUtf8();
    QTest::newRow("console killed (kill -9)") << QByteArray() << 0;
    QTest::newRow("process gone") << QByteArray::number(exited.processId()) + "\ntarmisk\n" + host + "\n" << 0;
    QTest::newRow("process number given to another program") << self + "\n" + selfName + "\n" + host + "\n" << 60;
    QTest::newRow("written on another host") << self + "\ntarmisk\nanother-host\n" << 60;
    QTest::newRow("cut short") << QByteArray("") << 60;
}

void TestSingleInstance::leftoverLockDoesNotBlock()
{
    QFETCH(QByteArray, content);
    QFETCH(int, ageSeconds);

    if (QTest::currentDataTag() == QLatin1String("console killed (kill -9)")) {
        auto killed = Start({});
        QVERIFY(killed->waitForStarted(5000));
        // It listens once it holds the lock.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime_ + QLatin1Char('/') + ConsoleInstanceName() + QStringLiteral(".socket")),
                                 15000);
        QCOMPARE(::kill(pid_t(killed->processId()), SIGKILL), 0);
        QVERIFY(killed->waitForFinished(5000));
        QVERIFY(QFile::exists(LockFile()));
    } else {
        QFile lock(LockFile());
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(content);
        lock.close();
        if (ageSeconds > 0)
            QVERIFY(lock.open(QIODevice::ReadWrite)
                    && lock.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    }

    QElapsedTimer clock;
    clock.start();
    {
        TSingleInstance instance(ConsoleInstanceFolder(), ConsoleInstanceName());
        QCOMPARE(instance.Claim({}, 10000), TSingleInstance::Primary);
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        // Later starts reach the console that took the lock over.
        QSignalSpy requested(&instance, &TSingleInstance::Requested);
        auto later = Start({});
        QCOMPARE(Finished(*later), 0);
        QCOMPARE(requested.count(), 1);
    }
    // A console that ends leaves no lock.
    QVERIFY(!QFile::exists(LockFile()));
}

void TestSingleInstance::silentOwnerIsReported()
{
    // A console that holds the lock but never answers (hung): a later start
    // gives up in its time, and says who holds the lock.
    QLockFile held(LockFile());
    held.setStaleLockTime(0);
    QVERIFY(held.tryLock(0));
    TSingleInstance instance(ConsoleInstanceFolder(), ConsoleInstanceName());
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(instance.Claim({QStringLiteral("/tmp/a.log")}, 800), TSingleInstance::NoAnswer);
    QVERIFY(clock.elapsed() < 3000);
    QVERIFY2(instance.ErrorString().contains(QString::number(QCoreApplication::applicationPid())),
             qPrintable(instance.ErrorString()));
    QVERIFY(QFile::exists(LockFile()));
}

void TestSingleInstance::startedTogetherOneRuns()
{
    for (int round = 0; round < 3; ++round) {
        QVERIFY(!QFile::exists(LockFile()));
        auto first = Start({});
        auto second = Start({});
        QVERIFY(first->waitForStarted(5000));
        QVERIFY(second->waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(first->state() == QProcess::NotRunning || second->state() == QProcess::NotRunning,
                                 20000);
        QProcess* ended = first->state() == QProcess::NotRunning ? first.get() : second.get();
        QProcess* running = ended == first.get() ? second.get() : first.get();
        QCOMPARE(ended->exitStatus(), QProcess::NormalExit);
        QCOMPARE(ended->exitCode(), 0);
        QTest::qWait(500);
        QCOMPARE(running->state(), QProcess::Running);
        QCOMPARE(::kill(pid_t(running->processId()), SIGTERM), 0);
        QVERIFY(running->waitForFinished(10000));
        QCOMPARE(running->exitCode(), 0);
    }
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
