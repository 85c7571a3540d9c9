// SPDX-License-Identifier: GPL-3.0-or-later
// The registry accessor on its file backend: keys, values and types, the
// INI file QSettings keeps, changes made outside, and writes that fail or
// are cut short.
#include "registry.h"
#include "temphive.h"

#include <QDir>
#include <QRandomGenerator>
#include <QRect>
#include <QSettings>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

class TestRegistry : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void hiveLivesInTheConfigFolder();
    void stringsRoundTrip_data();
    void stringsRoundTrip();
    void integersAreStoredAsText();
    void foreignTypesAreNoStrings_data();
    void foreignTypesAreNoStrings();
    void openKeyCreatesOnlyWhenAllowed();
    void namesIgnoreLetterCase();
    void relativeAndAbsoluteKeys();
    void rootsAreSeparateFiles();
    void readsSeeChangesMadeOutside();
    void garbageFileIsSurvived();
    void killedWriterLeavesAWholeFile();
    void failedWriteThrowsAndLeavesTheOldFile();
    void unwritableHiveIsReported();

private:
    std::unique_ptr<TTempHive> hive_;
};

void TestRegistry::init()
{
    hive_ = std::make_unique<TTempHive>();
    QVERIFY(hive_->IsValid());
}

void TestRegistry::cleanup()
{
    hive_.reset();
}

void TestRegistry::hiveLivesInTheConfigFolder()
{
    QCOMPARE(TTempHive::UserFile(), hive_->Home() + "/.qttest/config/tarmisk/HKEY_CURRENT_USER.ini");
    QCOMPARE(TTempHive::MachineFile(), hive_->Home() + "/.qttest/config/tarmisk/HKEY_LOCAL_MACHINE.ini");
    QVERIFY(!QFile::exists(TTempHive::UserFile())); // nothing is written before the first access
}

void TestRegistry::stringsRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "First time ok";
    QTest::newRow("empty") << "";
    QTest::newRow("number") << "-25536";
    QTest::newRow("blanks around") << "  x  ";
    QTest::newRow("separators") << "a;b,c=d";
    QTest::newRow("quotes and backslashes") << "\"C:\\ports\\\"";
    QTest::newRow("control characters") << "a\tb\nc\rd\x01" "e";
    QTest::newRow("NUL before a digit") << QString(QChar(0)) + "12";
    QTest::newRow("leading at") << "@Variant(x)";
    QTest::newRow("looks like our integer") << "@DWord(5)";
    QTest::newRow("brackets") << "[General]";
    QTest::newRow("non-ASCII") << QString::fromUtf8("Grüße \xe6\xb8\xa9\xe5\xba\xa6");
}

void TestRegistry::stringsRoundTrip()
{
    QFETCH(QString, value);
    {
        TRegistry reg;
        QVERIFY(reg.OpenKey("Comport\\ComPort1", true));
        reg.WriteString("Some value", value);
    }
    TRegistry reg;
    QVERIFY(reg.OpenKey("Comport\\ComPort1", false));
    QVERIFY(reg.ValueExists("Some value"));
    QCOMPARE(reg.ReadString("Some value"), value);

    // QSettings reads the same file: same group, name and text.
    QSettings qs(TTempHive::UserFile(), QSettings::IniFormat);
    QCOMPARE(qs.value("Comport/ComPort1/Some value").toString(), value);
}

void TestRegistry::integersAreStoredAsText()
{
    TRegistry reg;
    QVERIFY(reg.OpenKey("Comport\\ComPort1", true));
    reg.WriteInteger("CustomBaudRate", 250000);
    reg.WriteString("BaudRate", "Custom");
    QCOMPARE(reg.ReadInteger("CustomBaudRate"), 250000);
    // An INI file has no types: the number is its decimal text, here and in
    // any later run.
    QVERIFY(TTempHive::FileText(TTempHive::UserFile()).contains("CustomBaudRate=250000\n"));
    QCOMPARE(reg.ReadString("CustomBaudRate"), "250000");
    try {
        reg.ReadInteger("BaudRate");
        QFAIL("no exception");
    } catch (const ERegistryException& e) {
        QCOMPARE(QString::fromUtf8(e.what()), "Invalid data type for 'BaudRate'");
    }
    QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.ReadInteger("Missing"));
    QCOMPARE(reg.ReadString("Missing"), QString());
}

void TestRegistry::foreignTypesAreNoStrings_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("isString");
    QTest::addColumn<QString>("text");
    QTest::newRow("byte array") << QByteArray("v=@ByteArray(abc)") << false << "";
    QTest::newRow("rectangle") << QByteArray("v=@Rect(1 2 3 4)") << false << "";
    QTest::newRow("string list") << QByteArray("v=a, b") << false << "";
    QTest::newRow("quoted list is one string") << QByteArray("v=\"a, b\"") << true << "a, b";
    QTest::newRow("doubled at") << QByteArray("v=@@x") << true << "@x";
    QTest::newRow("plain") << QByteArray("v = 12 ") << true << "12";
    QTest::newRow("escapes") << QByteArray("v=C:\\\\ports\\tX") << true << "C:\\ports\tX";
}

void TestRegistry::foreignTypesAreNoStrings()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, isString);
    QFETCH(QString, text);
    QVERIFY(TTempHive::WriteFileText(TTempHive::UserFile(), "[Tarmisk]\n" + line + "\n"));
    TRegistry reg;
    QVERIFY(reg.OpenKey("Tarmisk", false));
    QVERIFY(reg.ValueExists("v"));
    const auto check = [&] {
        if (isString) {
            QCOMPARE(reg.ReadString("v"), text);
        } else {
            try {
                reg.ReadString("v");
                QFAIL("no exception");
            } catch (const ERegistryException& e) {
                QCOMPARE(QString::fromUtf8(e.what()), "Invalid data type for 'v'");
            }
        }
    };
    check();
    if (QTest::currentTestFailed())
        return;
    // Writing another value keeps this one as it was.
    reg.WriteString("w", "1");
    check();
    QSettings qs(TTempHive::UserFile(), QSettings::IniFormat);
    QCOMPARE(qs.value("Tarmisk/w").toString(), "1");
}

void TestRegistry::openKeyCreatesOnlyWhenAllowed()
{
    TRegistry reg;
    QVERIFY(!reg.OpenKey("Comport\\ComPort1", false));
    QVERIFY(!QFile::exists(TTempHive::UserFile()));
    QVERIFY(reg.OpenKey("Comport\\ComPort1", true));
    QCOMPARE(reg.CurrentPath(), "Comport\\ComPort1");
    // The key shows in the file with its first value, and so does its parent.
    QVERIFY(!reg.KeyExists("\\Comport\\ComPort1"));
    reg.WriteString("Port", "COM1");
    reg.CloseKey();
    QVERIFY(reg.KeyExists("Comport\\ComPort1"));
    QVERIFY(reg.KeyExists("Comport"));
    QVERIFY(!reg.KeyExists("Tarmisk"));
    QVERIFY(!reg.KeyExists("Comport\\ComPort2"));
    // QSettings sees the group Comport/ComPort1.
    QSettings qs(TTempHive::UserFile(), QSettings::IniFormat);
    QCOMPARE(qs.value("Comport/ComPort1/Port").toString(), "COM1");
    // Separators are collapsed.
    QVERIFY(reg.OpenKey("\\Comport\\\\ComPort1\\", false));
    QCOMPARE(reg.CurrentPath(), "Comport\\ComPort1");
}

void TestRegistry::namesIgnoreLetterCase()
{
    TRegistry reg;
    QVERIFY(reg.OpenKey("Tarmisk", true));
    reg.WriteString("T idle", "1");
    QVERIFY(reg.OpenKey("\\TARMISK", false));
    QVERIFY(reg.ValueExists("t IDLE"));
    reg.WriteString("T IDLE", "2");
    QCOMPARE(reg.ReadString("T idle"), "2");
    QVERIFY(reg.OpenKey("\\tarmisk", false));
    QCOMPARE(reg.ReadString("T IdLe"), "2");
    const QByteArray text = TTempHive::FileText(TTempHive::UserFile());
    QCOMPARE(text.count("idle"), 1); // one value, its first spelling kept
    QCOMPARE(text, QByteArray("[Tarmisk]\nT%20idle=2\n"));
    QVERIFY(reg.DeleteValue("T Idle"));
    QVERIFY(!reg.ValueExists("T idle"));
    QVERIFY(!reg.DeleteValue("T idle"));
}

void TestRegistry::relativeAndAbsoluteKeys()
{
    TRegistry reg;
    QVERIFY(reg.OpenKey("Comport", true));
    QVERIFY(reg.OpenKey("ComPort1", true)); // below the open key
    QCOMPARE(reg.CurrentPath(), "Comport\\ComPort1");
    QVERIFY(reg.OpenKey("\\Tarmisk", true)); // from the root
    QCOMPARE(reg.CurrentPath(), "Tarmisk");
    reg.CloseKey();
    reg.WriteString("AtRoot", "r"); // no key open: the root itself
    QVERIFY(TTempHive::FileText(TTempHive::UserFile()).startsWith("[General]\nAtRoot=r\n"));
}

void TestRegistry::rootsAreSeparateFiles()
{
    TRegistry machine(HKEY_LOCAL_MACHINE);
    QVERIFY(machine.OpenKey("Comport\\ComPort1", true));
    machine.WriteString("Port", "COM7");
    QVERIFY(QFile::exists(TTempHive::MachineFile()));
    QVERIFY(!QFile::exists(TTempHive::UserFile()));
    TRegistry user(HKEY_CURRENT_USER);
    QVERIFY(!user.OpenKey("Comport\\ComPort1", false));
    machine.SetRootKey(HKEY_CURRENT_USER);
    QVERIFY(!machine.HasCurrentKey());
}

void TestRegistry::readsSeeChangesMadeOutside()
{
    // QSettings keeps the parsed file within the process and notices a change
    // by the file's size and time stamp.
    TRegistry reg;
    QVERIFY(reg.OpenKey("Tarmisk", true));
    reg.WriteString("Mode", "2");
    QVERIFY(TTempHive::WriteFileText(TTempHive::UserFile(), "[Tarmisk]\nMode=10\n"));
    QCOMPARE(reg.ReadString("Mode"), "10");
    QVERIFY(QFile::remove(TTempHive::UserFile()));
    QVERIFY(!reg.ValueExists("Mode"));
    reg.WriteString("T up", "1");
    QCOMPARE(TTempHive::FileText(TTempHive::UserFile()), QByteArray("[Tarmisk]\nT%20up=1\n"));
}

void TestRegistry::garbageFileIsSurvived()
{
    QByteArray junk("\xef\xbb\xbf; comment\n[Tarmisk]\nMode=1\nno equals sign\n=novalue\n[broken\nlost=1\n");
    for (int i = 0; i < 256; ++i)
        junk.append(char(i));
    junk.append("\n[Tarmisk]\nT up=5\n");
    QVERIFY(TTempHive::WriteFileText(TTempHive::UserFile(), junk));
    // What can be read is read, and the next write leaves a clean file.
    TRegistry reg;
    QVERIFY(reg.OpenKey("Tarmisk", false));
    QCOMPARE(reg.ReadString("Mode"), "1");
    reg.WriteString("PID P", "3");
    QCOMPARE(reg.ReadString("Mode"), "1");
    QCOMPARE(reg.ReadString("PID P"), "3");
    QSettings qs(TTempHive::UserFile(), QSettings::IniFormat);
    QCOMPARE(qs.status(), QSettings::NoError);
    QCOMPARE(qs.value("Tarmisk/PID P").toString(), "3");
}

void TestRegistry::killedWriterLeavesAWholeFile()
{
    // Another process rewrites the hive over and over and is killed at some
    // moment in the middle of it, a few times over: each time the file holds
    // one whole value, the last one written or the one before it.
    const auto blob = [](int n) {
        return QString::number(n) + QLatin1Char(':') + QString(400 + (n % 13) * 311, QChar(u'a' + n % 26));
    };
    // The lock a killed writer leaves behind is taken over by the next one at
    // once when it names its owner. One left empty (the writer died between
    // creating it and writing its name into it) counts as stale only once it
    // is 30 s old, as it normally is when the program starts again after a
    // crash: let it be so here.
    const QString lock = TTempHive::UserFile() + ".lock";
    const auto ageEmptyLock = [&lock] {
        if (!QFileInfo::exists(lock) || QFileInfo(lock).size() != 0)
            return true;
        QFile f(lock);
        return f.open(QIODevice::ReadWrite)
            && f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    };
    {
        TRegistry reg;
        QVERIFY(reg.OpenKey("Tarmisk", true));
        reg.WriteString("Blob", blob(0));
    }
    QRandomGenerator random(20240601);
    int seen = 0;
    for (int round = 0; round < 8; ++round) {
        const QByteArray before = TTempHive::FileText(TTempHive::UserFile());
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            try {
                TRegistry reg;
                if (reg.OpenKey("Tarmisk", true))
                    for (int n = seen + 1;; ++n)
                        reg.WriteString("Blob", blob(n));
            } catch (...) {
            }
            _exit(1);
        }
        // Once it has replaced the file at least once, at some moment.
        const bool wrote = QTest::qWaitFor([&] { return TTempHive::FileText(TTempHive::UserFile()) != before; }, 10000);
        QTest::qSleep(int(random.bounded(20)));
        QCOMPARE(kill(child, SIGKILL), 0);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY2(WIFSIGNALED(status), "the writer stopped by itself");
        QVERIFY(wrote);
        QVERIFY(ageEmptyLock());

        TRegistry reg;
        QVERIFY(reg.OpenKey("Tarmisk", false));
        const QString text = reg.ReadString("Blob");
        const int n = text.section(QLatin1Char(':'), 0, 0).toInt();
        QCOMPARE(text, blob(n));
        QVERIFY(n > seen);
        seen = n;
    }

    TRegistry reg;
    QVERIFY(reg.OpenKey("Tarmisk", true));
    reg.WriteString("Blob", blob(0));
    QCOMPARE(reg.ReadString("Blob"), blob(0));
    QVERIFY(!QFile::exists(lock));
}

void TestRegistry::failedWriteThrowsAndLeavesTheOldFile()
{
    TRegistry reg;
    QVERIFY(reg.OpenKey("Tarmisk", true));
    reg.WriteString("T idle", "old");
    const QByteArray before = TTempHive::FileText(TTempHive::UserFile());
    QString error;
    {
        TFileSizeLimit full(8); // no room for the new file
        try {
            reg.WriteString("T idle", "new");
        } catch (const ERegistryException& e) {
            error = QString::fromUtf8(e.what());
        }
    }
    QCOMPARE(error, "Could not write 'T idle' to " + TTempHive::UserFile() + ": File too large");
    QCOMPARE(TTempHive::FileText(TTempHive::UserFile()), before);
    // No temporary or lock file is left behind, and the failed value does not
    // come back: reads give what the file holds, and the next write stores
    // only its own value.
    QCOMPARE(QDir(QFileInfo(TTempHive::UserFile()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"HKEY_CURRENT_USER.ini"});
    QCOMPARE(reg.ReadString("T idle"), "old");
    reg.WriteString("T up", "1");
    QCOMPARE(reg.ReadString("T idle"), "old");
    QCOMPARE(TTempHive::FileText(TTempHive::UserFile()), QByteArray("[Tarmisk]\nT%20idle=old\nT%20up=1\n"));
}

void TestRegistry::unwritableHiveIsReported()
{
    // The hive's place is taken by a folder: it can neither be read nor replaced.
    QVERIFY(QDir().mkpath(TTempHive::UserFile()));
    TRegistry reg;
    QVERIFY(!reg.OpenKey("Tarmisk", true));
    QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.WriteString("x", "1"));
    QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.ReadString("x"));
    try {
        reg.WriteString("x", "1");
    } catch (const ERegistryException& e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(TTempHive::UserFile()), e.what());
    }
}

QTEST_MAIN(TestRegistry)
#include "tst_registry.moc"
