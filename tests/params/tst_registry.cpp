// The registry accessor on its file backend: keys, values and types, the
// file format (QSettings reads it), no caching, and atomic writes.
#include "registry.h"
#include "temphive.h"

#include <QDir>
#include <QSettings>
#include <QtTest>

#include <memory>
#include <sys/wait.h>
#include <unistd.h>

// Checks TRegistry on its file backend: one INI file per root under the temporary hive, read
// afresh on every access and replaced whole on a write.
class TestRegistry : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void hiveLivesInTheConfigFolder();
    void stringsRoundTrip_data();
    void stringsRoundTrip();
    void integersKeepTheirType();
    void foreignTypesAreNoStrings_data();
    void foreignTypesAreNoStrings();
    void openKeyCreatesOnlyWhenAllowed();
    void namesIgnoreLetterCase();
    void relativeAndAbsoluteKeys();
    void rootsAreSeparateFiles();
    void readsAreNotCached();
    void garbageFileIsSurvived();
    void interruptedWriteLeavesTheOldFile();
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

// Clears the before-commit hook first, so a hook set by one test cannot fire during another test's
// writes. Then it drops the hive.
void TestRegistry::cleanup()
{
    RegistryTesting::SetBeforeCommitHook({});
    hive_.reset();
}

// Each root has its own file under the hive's home, named after the root. Nothing exists until a
// key is first written.
void TestRegistry::hiveLivesInTheConfigFolder()
{
    QCOMPARE(TTempHive::UserFile(), hive_->Home() + "/.qttest/config/tarmisk/HKEY_CURRENT_USER.ini");
    QCOMPARE(TTempHive::MachineFile(), hive_->Home() + "/.qttest/config/tarmisk/HKEY_LOCAL_MACHINE.ini");
    QVERIFY(!QFile::exists(TTempHive::UserFile())); // nothing is written before the first access
}

// Rows chosen around INI syntax: separators, quotes, backslashes, control characters, a NUL before
// a digit, and a leading at. Some texts look like the file's forms for other types, such as
// "@DWord(5)" and "[General]". Each must come back as the very same string.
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

// The write happens in its own block, so the read goes through a new accessor. The QSettings read
// proves the file keeps Qt's INI format, with backslash key paths mapped to slash-separated
// groups.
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

// Integers are written as @DWord(n) and keep their type. ReadString on an integer and ReadInteger
// on a string both throw ERegistryException. A missing value throws for ReadInteger but reads as
// an empty string for ReadString.
void TestRegistry::integersKeepTheirType()
{
    TRegistry reg;
    QVERIFY(reg.OpenKey("Comport\\ComPort1", true));
    reg.WriteInteger("CustomBaudRate", 250000);
    reg.WriteString("BaudRate", "Custom");
    QCOMPARE(reg.ReadInteger("CustomBaudRate"), 250000);
    QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.ReadString("CustomBaudRate"));
    try {
        reg.ReadString("CustomBaudRate");
    } catch (const ERegistryException& e) {
        QCOMPARE(QString::fromUtf8(e.what()), "Invalid data type for 'CustomBaudRate'");
    }
    QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.ReadInteger("BaudRate"));
    QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.ReadInteger("Missing"));
    QCOMPARE(reg.ReadString("Missing"), QString());
    QVERIFY(TTempHive::FileText(TTempHive::UserFile()).contains("CustomBaudRate=@DWord(250000)"));
}

// Lines that QSettings reads as other types are not strings: a byte array, a variant, an unquoted
// comma list, and a @DWord without a number. These are strings: a quoted list, a doubled at (read
// as "@x"), the @String form, and a plain value with blanks around it ("v = 12 " reads as "12").
void TestRegistry::foreignTypesAreNoStrings_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("isString");
    QTest::addColumn<QString>("text");
    QTest::newRow("byte array") << QByteArray("v=@ByteArray(abc)") << false << "";
    QTest::newRow("variant") << QByteArray("v=@Variant(\\0\\0\\0\\x2)") << false << "";
    QTest::newRow("string list") << QByteArray("v=a, b") << false << "";
    QTest::newRow("bad integer") << QByteArray("v=@DWord(x)") << false << "";
    QTest::newRow("quoted list is one string") << QByteArray("v=\"a, b\"") << true << "a, b";
    QTest::newRow("doubled at") << QByteArray("v=@@x") << true << "@x";
    QTest::newRow("QSettings string form") << QByteArray("v=@String(abc)") << true << "abc";
    QTest::newRow("plain") << QByteArray("v = 12 ") << true << "12";
}

// The INI text is written straight to the file, bypassing TRegistry. After another value is
// written, the original line must still be in the file. It is compared without blanks around the
// equals sign or at the end, since the rewrite drops them: "v = 12 " is looked for as "v=12".
void TestRegistry::foreignTypesAreNoStrings()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, isString);
    QFETCH(QString, text);
    QVERIFY(TTempHive::WriteFileText(TTempHive::UserFile(), "[Tarmisk]\n" + line + "\n"));
    TRegistry reg;
    QVERIFY(reg.OpenKey("Tarmisk", false));
    QVERIFY(reg.ValueExists("v"));
    if (isString)
        QCOMPARE(reg.ReadString("v"), text);
    else
        QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.ReadString("v"));
    // Writing another value keeps this one as it was.
    reg.WriteString("w", "1");
    QVERIFY(TTempHive::FileText(TTempHive::UserFile()).contains(line.replace(" = ", "=").trimmed()));
}

// Opening without creation fails on a missing key and makes no file. With creation, the path
// becomes the current key, and after CloseKey it exists as an empty section; its parent counts as
// existing too. Leading, doubled and trailing backslashes are collapsed when opening.
void TestRegistry::openKeyCreatesOnlyWhenAllowed()
{
    TRegistry reg;
    QVERIFY(!reg.OpenKey("Comport\\ComPort1", false));
    QVERIFY(!QFile::exists(TTempHive::UserFile()));
    QVERIFY(reg.OpenKey("Comport\\ComPort1", true));
    QCOMPARE(reg.CurrentPath(), "Comport\\ComPort1");
    reg.CloseKey();
    // The new key is there, empty, and so is its parent.
    QVERIFY(reg.KeyExists("Comport\\ComPort1"));
    QVERIFY(reg.KeyExists("Comport"));
    QVERIFY(!reg.KeyExists("Tarmisk"));
    QCOMPARE(TTempHive::FileText(TTempHive::UserFile()), QByteArray("[Comport\\ComPort1]\n"));
    // Separators are collapsed.
    QVERIFY(reg.OpenKey("\\Comport\\\\ComPort1\\", false));
    QCOMPARE(reg.CurrentPath(), "Comport\\ComPort1");
}

// Key and value names match in any letter case. A write under another spelling updates the
// existing value and keeps the first spelling. The file text shows this exactly, with the blank in
// the name written as %20. DeleteValue returns false once the value is gone.
void TestRegistry::namesIgnoreLetterCase()
{
    TRegistry reg;
    QVERIFY(reg.OpenKey("Tarmisk", true));
    reg.WriteString("T idle", "1");
    QVERIFY(reg.OpenKey("\\TARMISK", false));
    QVERIFY(reg.ValueExists("t IDLE"));
    reg.WriteString("T IDLE", "2");
    QCOMPARE(reg.ReadString("T idle"), "2");
    const QByteArray text = TTempHive::FileText(TTempHive::UserFile());
    QCOMPARE(text.count("idle"), 1); // one value, its first spelling kept
    QCOMPARE(text, QByteArray("[Tarmisk]\nT%20idle=2\n"));
    QVERIFY(reg.DeleteValue("T Idle"));
    QVERIFY(!reg.ValueExists("T idle"));
    QVERIFY(!reg.DeleteValue("T idle"));
}

// A key without a leading backslash opens below the current key; one with a leading backslash
// opens from the root. With no key open, values go to the root itself, which the file holds as the
// [General] section at its start.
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

// Each root writes only its own file, so the user root cannot see the machine root's key.
// SetRootKey drops the key that was open.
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

// Every read goes to the file. A hand edit made after the write is seen, and once the file is
// removed the value is gone.
void TestRegistry::readsAreNotCached()
{
    TRegistry reg;
    QVERIFY(reg.OpenKey("Tarmisk", true));
    reg.WriteString("Mode", "2");
    QVERIFY(TTempHive::WriteFileText(TTempHive::UserFile(), "[Tarmisk]\nMode=0\n"));
    QCOMPARE(reg.ReadString("Mode"), "0");
    QVERIFY(QFile::remove(TTempHive::UserFile()));
    QVERIFY(!reg.ValueExists("Mode"));
}

// The file holds a BOM, a comment, lines without "=", an empty name, an unclosed section header
// and all 256 byte values, with a second section of the same name after them. Reads still find
// Mode and T up, while "lost" after the broken header is not in the key. A write afterwards keeps
// the values that were read.
void TestRegistry::garbageFileIsSurvived()
{
    QByteArray junk("\xef\xbb\xbf; comment\n[Tarmisk]\nMode=1\nno equals sign\n=novalue\n[broken\nlost=1\n");
    for (int i = 0; i < 256; ++i)
        junk.append(char(i));
    junk.append("\n[Tarmisk]\nT up=5\n");
    QVERIFY(TTempHive::WriteFileText(TTempHive::UserFile(), junk));
    TRegistry reg;
    QVERIFY(reg.OpenKey("Tarmisk", false));
    QCOMPARE(reg.ReadString("Mode"), "1");
    QCOMPARE(reg.ReadString("T up"), "5");
    QVERIFY(!reg.ValueExists("lost"));
    reg.WriteString("PID P", "3");
    QCOMPARE(reg.ReadString("Mode"), "1");
    QCOMPARE(reg.ReadString("PID P"), "3");
}

void TestRegistry::interruptedWriteLeavesTheOldFile()
{
    {
        TRegistry reg;
        QVERIFY(reg.OpenKey("Tarmisk", true));
        reg.WriteString("T idle", "old");
    }
    const QByteArray before = TTempHive::FileText(TTempHive::UserFile());

    // A child process is killed in the middle of a write: the new contents
    // are on disk in the temporary file, the hive not yet replaced.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        RegistryTesting::SetBeforeCommitHook([](const QString&) { _exit(42); });
        TRegistry reg;
        if (reg.OpenKey("Tarmisk", true))
            reg.WriteString("T idle", "new");
        _exit(1);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    // Exit code 42 can only come from the hook, so the child's write reached the commit step.
    // _exit(1) would mean it never did.
    QCOMPARE(WEXITSTATUS(status), 42);

    QCOMPARE(TTempHive::FileText(TTempHive::UserFile()), before);
    TRegistry reg;
    QVERIFY(reg.OpenKey("Tarmisk", false));
    QCOMPARE(reg.ReadString("T idle"), "old");
    // The next write goes through and replaces the file whole.
    reg.WriteString("T idle", "new");
    QCOMPARE(reg.ReadString("T idle"), "new");
}

// A hook that throws makes WriteString pass the exception on. The file keeps its earlier bytes,
// and the directory listing shows the temporary file was removed, leaving only the hive file.
void TestRegistry::failedWriteThrowsAndLeavesTheOldFile()
{
    TRegistry reg;
    QVERIFY(reg.OpenKey("Tarmisk", true));
    reg.WriteString("T idle", "old");
    const QByteArray before = TTempHive::FileText(TTempHive::UserFile());
    RegistryTesting::SetBeforeCommitHook([](const QString&) { throw ERegistryException("disk full"); });
    QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.WriteString("T idle", "new"));
    RegistryTesting::SetBeforeCommitHook({});
    QCOMPARE(TTempHive::FileText(TTempHive::UserFile()), before);
    // No temporary file is left behind.
    QCOMPARE(QDir(QFileInfo(TTempHive::UserFile()).absolutePath()).entryList(QDir::Files),
             QStringList{"HKEY_CURRENT_USER.ini"});
}

// A directory sits where the hive file should be. OpenKey with creation then returns false instead
// of throwing. WriteString and ReadString throw, and the message includes the file's path.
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
