// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store: the start-up load with its first-run defaults, what a
// restart shows, how bad stored values are survived, a key that cannot be
// opened, and the port settings across a close and a restart.
#include "advspinedit.h"
#include "comport.h"
#include "radiogroup.h"
#include "promptwiring.h"
#include "recordingprompt.h"
#include "registry.h"
#include "setpanel.h"
#include "settingsstore.h"
#include "temphive.h"
#include "transfer.h"

#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// One start of the console: a fresh panel and port, loaded from the store.
struct TStart {
    // Built first, so the fields and mode are in place before the constructor's load fills them
    // from the store.
    TSetPanel panel;
    TComPort port;
    // Each TStart loads at construction. Letting one go out of scope and building another stands
    // for a close and a restart of the console.
    TStart() { LoadParametersShowingProblems(panel, port); }
    // Returns the field texts in field index order, 0 to pfCount-1. The comparisons with the
    // written lists depend on this order matching theirs.
    QStringList Texts() const
    {
        QStringList out;
        for (std::size_t i = 0; i < pfCount; ++i)
            out << panel.Field(TParamField(i)).Text();
        return out;
    }
};

// Starts from a new port's settings and changes only the name, so every other port setting is
// stored at its default.
void StorePort(const QString& name)
{
    TComPort port;
    TComPortSettings s = port.Settings();
    s.port = name;
    port.SetSettings(s);
    // Writes to the same store path that TStart's load reads back.
    port.StoreSettings(stRegistry, Store::ComPortPath);
}

} // namespace

class TestStore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void writeAndReadSetting();
    void firstStartSeedsTheDefaults();
    void restartShowsTheLastWrite();
    void markerInAnotherCaseReseeds_data();
    void markerInAnotherCaseReseeds();
    void deletedValueLeavesItsFieldEmpty();
    void storedMode_data();
    void storedMode();
    void valueOfAnotherTypeIsReportedAndTheLoadGoesOn();
    void keyThatCannotBeOpenedIsReportedOnce();
    void keyFailureDuringAWriteIsReportedOnce();
    void portSettingsSurviveACloseAndARestart();
    void leftLockDelaysNothing_data();
    void leftLockDelaysNothing();
    void damagedSettingsFile_data();
    void damagedSettingsFile();

private:
    // Dereferences the unique_ptr and then the guard. It is only usable between init and cleanup,
    // while prompt_ is set.
    TRecordingPrompt& Rec() { return **prompt_; }

    // Made again for each test function, so every test starts from an empty store.
    std::unique_ptr<TTempHive> hive_;
    std::unique_ptr<TPromptGuard> prompt_;
    TKeyFailuresToPrompt keyFailures_;
};

// QtTest calls this before each test function, and before each data row of a data-driven test.
void TestStore::init()
{
    hive_ = std::make_unique<TTempHive>();
    // Without a valid hive, the remaining steps would run against an unusable store, so the test
    // stops here.
    QVERIFY(hive_->IsValid());
    prompt_ = std::make_unique<TPromptGuard>();
}

// Releases the two members in the reverse order of init: the prompt guard first, then the hive.
void TestStore::cleanup()
{
    prompt_.reset();
    hive_.reset();
}

void TestStore::writeAndReadSetting()
{
    WriteSetting("Tarmisk", "T up", "300");
    QString v = "untouched";
    ReadSetting("Tarmisk", "T up", v);
    QCOMPARE(v, "300");
    // ReadSetting leaves its output untouched when the value is absent. Keeping "300" in v shows
    // that nothing was written into it.
    ReadSetting("Tarmisk", "T down", v); // missing: left as it was
    QCOMPARE(v, "300");
    // A key that was never written gives no error box either. The final check that no boxes were
    // recorded covers this read too.
    ReadSetting("Elsewhere", "x", v); // a missing key opens all the same
    QCOMPARE(v, "300");
    QVERIFY(Rec().boxes.isEmpty());
}

void TestStore::firstStartSeedsTheDefaults()
{
    TStart start;
    QCOMPARE(TTempHive::Value("Tarmisk", "First"), "First time ok");
    // Each parameter's store name is seeded with "0" on a first run. Mode is seeded with "2",
    // which the panel then shows as item index 2.
    for (const TParamFieldInfo& f : ParamFields())
        QCOMPARE(TTempHive::Value("Tarmisk", f.storeName), "0");
    QCOMPARE(TTempHive::Value("Tarmisk", "Mode"), "2");
    // QStringList(pfCount, "0") builds pfCount copies of "0", one per field.
    QCOMPARE(start.Texts(), QStringList(pfCount, "0"));
    QCOMPARE(start.panel.Mode().ItemIndex(), 2);
    // The port's name is empty until one is chosen.
    QVERIFY(!TTempHive::Exists("Comport\\ComPort1", "Port"));
    QCOMPARE(start.port.Settings().port, QString());
    QCOMPARE(start.port.Settings().baudRate, br9600);
    QVERIFY(Rec().boxes.isEmpty());
}

// The store keeps what was last saved from the panel, not what the board later reported.
void TestStore::restartShowsTheLastWrite()
{
    const QStringList written = {"5000", "1000", "200", "100", "300", "150", "300",
                                 "150", "10", "2", "1", "900", "40000", "2000"};
    {
        TStart start;
        // The report callback ignores its text, so only the recording prompt could show a problem.
        TParameterTransfer transfer(start.panel, start.port, PromptReports([](const QString&) {}));
        for (std::size_t i = 0; i < pfCount; ++i)
            start.panel.Field(TParamField(i)).SetText(written[qsizetype(i)]);
        start.panel.Mode().SetItemIndex(0);
        transfer.SaveAndBuildParameterFrame();
        // Then the parameters are read from the board: the panel changes, the store not.
        TParameterFrame dump{};
        TParameterValues values{};
        // Every value in the dump is 9. Field pfTup then reading "9" shows the dump reached the
        // panel.
        values.fill(9);
        EncodeParameterDump(dump.data(), values, 2);
        // This changes only the panel. The restart below still expects the list that was written
        // before the dump.
        transfer.HandleParameterDump(dump.data());
        QCOMPARE(start.panel.Field(pfTup).Text(), "9");
    }
    TStart restart;
    QStringList expected = written;
    // 40000 does not fit a signed 16-bit value. It wraps to 40000 - 65536 = -25536, and that is
    // what the restart reads back.
    expected[pfPwmDown] = "-25536"; // stored as the signed 16-bit value
    QCOMPARE(restart.Texts(), expected);
    QCOMPARE(restart.panel.Mode().ItemIndex(), 0);
    QVERIFY(Rec().boxes.isEmpty());
}

// Only the exact marker counts. Any change in case, a trailing blank, or an empty value makes the
// load seed the defaults again.
void TestStore::markerInAnotherCaseReseeds_data()
{
    QTest::addColumn<QString>("marker");
    QTest::addColumn<bool>("reseeds");
    QTest::newRow("exact") << "First time ok" << false;
    QTest::newRow("lower case") << "first time ok" << true;
    QTest::newRow("upper case") << "FIRST TIME OK" << true;
    QTest::newRow("trailing blank") << "First time ok " << true;
    QTest::newRow("empty") << "" << true;
}

void TestStore::markerInAnotherCaseReseeds()
{
    QFETCH(QString, marker);
    QFETCH(bool, reseeds);
    { TStart first; }
    WriteSetting("Tarmisk", "T idle", "123");
    WriteSetting("Tarmisk", "Mode", "0");
    WriteSetting("Tarmisk", "First", marker);
    TStart start;
    // On a reseed the seeded "0" and mode 2 replace the 123 and 0 written above. Otherwise the
    // written values survive.
    QCOMPARE(start.panel.Field(pfTidle).Text(), reseeds ? "0" : "123");
    QCOMPARE(start.panel.Mode().ItemIndex(), reseeds ? 2 : 0);
    // A reseed also writes the exact marker back, so the next start would load normally.
    QCOMPARE(TTempHive::Value("Tarmisk", "First"), reseeds ? QString("First time ok") : marker);
}

// A value removed from an existing key is not re-seeded. Its field is left with empty text, while
// the other fields, the mode and the port still load.
void TestStore::deletedValueLeavesItsFieldEmpty()
{
    { TStart first; }
    WriteSetting("Tarmisk", "PID I", "17");
    WriteSetting("Tarmisk", "Mode", "1");
    StorePort("ttyUSB0");
    {
        TRegistry reg;
        // The false argument asks OpenKey not to create the key. The key already exists from the
        // first start.
        QVERIFY(reg.OpenKey("Tarmisk", false));
        QVERIFY(reg.DeleteValue("T idle"));
    }
    TStart start;
    QStringList expected(pfCount, "0");
    expected[pfTidle] = "";
    expected[pfPidI] = "17";
    QCOMPARE(start.Texts(), expected);
    QCOMPARE(start.panel.Mode().ItemIndex(), 1);
    QCOMPARE(start.port.Settings().port, "ttyUSB0");
    QVERIFY(Rec().boxes.isEmpty());
}

// The stored text is parsed as an integer, and "$1" is accepted as hexadecimal. 7 ends on index 2,
// while negative numbers leave no item selected.
void TestStore::storedMode_data()
{
    QTest::addColumn<QString>("stored"); // "<deleted>" removes the value
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("error");
    QTest::newRow("0") << "0" << 0 << "";
    QTest::newRow("1") << "1" << 1 << "";
    QTest::newRow("7 selects Oscillation") << "7" << 2 << "";
    QTest::newRow("-1 selects nothing") << "-1" << -1 << "";
    QTest::newRow("-5 selects nothing") << "-5" << -1 << "";
    QTest::newRow("hexadecimal") << "$1" << 1 << "";
    QTest::newRow("not an integer") << "two" << -1 << "'two' is not a valid integer value.";
    // An empty value and a deleted value give the same message, naming an empty string, and leave
    // the mode unselected.
    QTest::newRow("empty") << "" << -1 << "'' is not a valid integer value.";
    QTest::newRow("deleted") << "<deleted>" << -1 << "'' is not a valid integer value.";
}

void TestStore::storedMode()
{
    QFETCH(QString, stored);
    QFETCH(int, selected);
    QFETCH(QString, error);
    { TStart first; }
    WriteSetting("Tarmisk", "T up", "300");
    StorePort("ttyACM1");
    if (stored == "<deleted>") {
        TRegistry reg;
        QVERIFY(reg.OpenKey("Tarmisk", false));
        QVERIFY(reg.DeleteValue("Mode"));
    } else {
        WriteSetting("Tarmisk", "Mode", stored);
    }
    TStart start;
    // The selected mode is checked together with T up, showing that a bad mode does not stop the
    // other parameters from loading.
    QCOMPARE(start.panel.Mode().ItemIndex(), selected);
    QCOMPARE(start.panel.Field(pfTup).Text(), "300");
    // The port settings are loaded whatever the mode held.
    QCOMPARE(start.port.Settings().port, "ttyACM1");
    if (error.isEmpty()) {
        QVERIFY(Rec().boxes.isEmpty());
    } else {
        // A parse failure gives exactly one box, of the Error kind, holding just that message.
        QCOMPARE(Rec().Texts(), QStringList{error});
        QCOMPARE(Rec().boxes[0].kind, TRecordingPrompt::Box::Error);
    }
}

void TestStore::valueOfAnotherTypeIsReportedAndTheLoadGoesOn()
{
    { TStart first; }
    WriteSetting("Tarmisk", "PWM up", "800");
    WriteSetting("Tarmisk", "Mode", "0");
    StorePort("ttyS1");
    // PutForeign stores values of a type other than a plain string: a byte array here, a string
    // list next.
    TTempHive::PutForeign("Tarmisk", "T idle", QByteArray("5"));
    TTempHive::PutForeign("Tarmisk", "T up", QStringList{"6", "7"});
    TStart start;
    // One box for the whole load, each problem once.
    QCOMPARE(Rec().boxes.size(), 1);
    QCOMPARE(Rec().boxes[0].kind, TRecordingPrompt::Box::Error);
    QCOMPARE(Rec().boxes[0].text, "Invalid data type for 'T idle'\nInvalid data type for 'T up'");
    QCOMPARE(start.panel.Field(pfTidle).Text(), "");
    QCOMPARE(start.panel.Field(pfTup).Text(), "");
    QCOMPARE(start.panel.Field(pfPwmUp).Text(), "800");
    QCOMPARE(start.panel.Field(pfCurrLimit).Text(), "0");
    QCOMPARE(start.panel.Mode().ItemIndex(), 0);
    QCOMPARE(start.port.Settings().port, "ttyS1");
}

void TestStore::keyThatCannotBeOpenedIsReportedOnce()
{
    // The hive cannot be read or written: its place is taken by a folder.
    QVERIFY(QDir().mkpath(TTempHive::UserFile()));
    TStart start;
    int keyMessages = 0;
    for (const auto& box : Rec().boxes)
        if (box.kind == TRecordingPrompt::Box::Message)
            keyMessages += box.text == "Error opening/creating key : Tarmisk" ? 1 : 100;
    QCOMPARE(keyMessages, 1);
    // The consequences come together in one error box.
    QCOMPARE(Rec().boxes.size(), 2);
    QCOMPARE(Rec().boxes[1].kind, TRecordingPrompt::Box::Error);
    // The second box gathers the effects of the unopened key: Mode reads as empty and fails to
    // parse, and the port key cannot be opened.
    QCOMPARE(Rec().boxes[1].text,
             "'' is not a valid integer value.\nError opening/creating key : Comport\\ComPort1.");
    QCOMPARE(start.Texts(), QStringList(pfCount, ""));
    QCOMPARE(start.panel.Mode().ItemIndex(), -1);
}

void TestStore::keyFailureDuringAWriteIsReportedOnce()
{
    // The panel and port are built without TStart, so no load runs. The directory is put in the
    // hive's place only after they exist.
    TSetPanel panel;
    TComPort port;
    TParameterTransfer transfer(panel, port, PromptReports([](const QString&) {}));
    for (std::size_t i = 0; i < pfCount; ++i)
        panel.Field(TParamField(i)).SetText("1");
    panel.Mode().SetItemIndex(1);
    QVERIFY(QDir().mkpath(TTempHive::UserFile()));
    // The key failure is reported once through the prompt, yet the frame is still built from the
    // panel's values.
    transfer.SaveAndBuildParameterFrame(); // goes on: the frame is built all the same
    QCOMPARE(Rec().Texts(), QStringList{"Error opening/creating key : Tarmisk"});
    QCOMPARE(transfer.Frame()[0], std::uint8_t(0xAB));
    QCOMPARE(transfer.Frame()[29], std::uint8_t(2));
    // A second write is a second operation, with its own message.
    transfer.SaveAndBuildParameterFrame();
    // Each call to SaveAndBuildParameterFrame is reported on its own, so two writes leave two
    // boxes.
    QCOMPARE(Rec().boxes.size(), 2);
}

void TestStore::portSettingsSurviveACloseAndARestart()
{
    // Name, baud rate and stop bits all differ from what a first start yields, so a full
    // comparison of the settings shows each one survived.
    TComPortSettings chosen;
    chosen.port = "/dev/ttyUSB1";
    chosen.baudRate = br4800;
    chosen.stopBits = sbTwoStopBits;
    {
        TStart start; // the first run; the port is never opened
        QCOMPARE(start.port.Settings().port, QString());
        start.port.SetSettings(chosen);
        start.port.StoreSettings(stRegistry, Store::ComPortPath); // what the window's close does
    }
    TStart restart;
    QCOMPARE(restart.port.Settings(), chosen);
    QVERIFY(Rec().boxes.isEmpty());
}

void TestStore::leftLockDelaysNothing_data()
{
    // What a settings writer killed while it held a lock may leave.
    QTest::addColumn<QByteArray>("lock");
    QTest::newRow("empty lock file") << QByteArray();
    // The first row is an empty lock file. The second names a process number taken to be gone,
    // with an application and host name.
    QTest::newRow("lock of a process that is gone") << QByteArray("999999999\ntarmisk\nhost\n");
}

void TestStore::leftLockDelaysNothing()
{
    QFETCH(QByteArray, lock);
    { TStart first; } // a settings file to start from
    QVERIFY(TTempHive::WriteFileText(TTempHive::UserFile() + ".lock", lock));
    QElapsedTimer clock;

    TSetPanel panel;
    TComPort port;
    clock.start();
    LoadParametersShowingProblems(panel, port); // the start
    // The load must finish within 100 ms, so a stale lock must not make it wait.
    QVERIFY2(clock.elapsed() < 100, qPrintable(QString::number(clock.elapsed())));

    // A write and a close sync the disk: the median of a few, so that one
    // slow sync of a busy machine does not count.
    const auto median = [&clock](const std::function<void()>& step) {
        std::vector<qint64> ms;
        for (int i = 0; i < 5; ++i) {
            clock.start();
            step();
            ms.push_back(clock.elapsed());
        }
        std::sort(ms.begin(), ms.end());
        return ms[2];
    };
    TParameterTransfer transfer(panel, port, PromptReports([](const QString&) {}));
    for (std::size_t i = 0; i < pfCount; ++i)
        panel.Field(TParamField(i)).SetText("5");
    const qint64 write = median([&] { transfer.SaveAndBuildParameterFrame(); }); // a parameter write
    QVERIFY2(write < 100, qPrintable(QString::number(write)));
    const qint64 close = median([&] { port.StoreSettings(stRegistry, Store::ComPortPath); }); // the close
    QVERIFY2(close < 100, qPrintable(QString::number(close)));
    // Checks that the repeated writes actually reached the store with the panel's "5".
    QCOMPARE(TTempHive::Value("Tarmisk", "T up"), "5");
    QVERIFY(Rec().boxes.isEmpty());
}

void TestStore::damagedSettingsFile_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("first-run mark with a flipped bit") << "mark";
    QTest::newRow("over 1 MB of junk") << "junk";
    QTest::newRow("disk full") << "full";
    QTest::newRow("folder cannot be made") << "folder";
}

void TestStore::damagedSettingsFile()
{
    QFETCH(QString, damage);
    const QString file = TTempHive::UserFile();
    const QString folder = QFileInfo(file).absolutePath();
    // One text per field, in field index order. The "full" case compares a reload against this
    // list.
    const QStringList written = {"6000", "1000", "200", "100", "400", "100", "400", "100", "10", "2", "1", "900", "-100", "1500"};
    {
        TStart first;
        TParameterTransfer transfer(first.panel, first.port, PromptReports([](const QString&) {}));
        for (std::size_t i = 0; i < pfCount; ++i)
            first.panel.Field(TParamField(i)).SetText(written[qsizetype(i)]);
        transfer.SaveAndBuildParameterFrame();
        StorePort("/dev/ttyUSB7");
    }
    const QByteArray good = TTempHive::FileText(file);
    // Clears what the setup may have recorded, so that each case counts only the messages caused
    // by its own damage.
    Rec().Clear();
    // Lists the files in the settings folder named after HKEY_CURRENT_USER.ini followed by the
    // given tag. The load is expected to keep a damaged file under such a name.
    const auto asides = [&](const QString& tag) {
        return QDir(folder).entryList({QStringLiteral("HKEY_CURRENT_USER.ini.") + tag + QLatin1Char('*')}, QDir::Files);
    };

    if (damage == "mark") {
        QByteArray flipped = good;
        // Points at the character seven past the start of the marker. Flipping one bit there
        // changes the marker but keeps the file readable.
        const qsizetype at = flipped.indexOf("First time ok") + 7;
        flipped[at] = char(flipped[at] ^ 0x04); // "First tjme ok"
        QVERIFY(TTempHive::WriteFileText(file, flipped));
        TStart start;
        // The defaults, as on a first run, but the old file is kept and the
        // operator told where.
        QCOMPARE(start.Texts(), QStringList(pfCount, "0"));
        QCOMPARE(TTempHive::Value("Tarmisk", "First"), "First time ok");
        QCOMPARE(asides("damaged").size(), 1);
        // The set-aside copy holds the flipped bytes exactly, so the operator's old file is not
        // lost.
        QCOMPARE(TTempHive::FileText(folder + QLatin1Char('/') + asides("damaged").front()), flipped);
        QCOMPARE(Rec().Texts().size(), 1);
        QVERIFY2(Rec().Texts().front().contains(asides("damaged").front()), qPrintable(Rec().Texts().front()));
        // The port key is not touched by the reseed, so its stored name still loads.
        QCOMPARE(start.port.Settings().port, "/dev/ttyUSB7"); // what the mark says nothing about is kept
    } else if (damage == "junk") {
        QByteArray junk = good;
        // Adds numbered lines of 64 x's until the file is strictly larger than
        // TRegistry::MaxHiveBytes. The loop stops on the first line that pushes it past that size.
        for (int i = 0; junk.size() <= TRegistry::MaxHiveBytes; ++i)
            junk += "Junk" + QByteArray::number(i) + "=" + QByteArray(64, 'x') + "\n";
        QVERIFY(TTempHive::WriteFileText(file, junk));
        QElapsedTimer clock;
        clock.start();
        TStart start;
        // The oversized file must be handled within a second. A full parse of the junk would
        // likely take longer.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(asides("toolarge").size(), 1);
        // The set-aside copy has the junk's full size, so nothing was cut from it.
        QCOMPARE(QFileInfo(folder + QLatin1Char('/') + asides("toolarge").front()).size(), junk.size());
        QVERIFY2(Rec().Texts().join(' ').contains(file) && Rec().Texts().join(' ').contains("larger than"),
                 qPrintable(Rec().Texts().join(' ')));
        QCOMPARE(start.Texts(), QStringList(pfCount, "0"));
        // After the set-aside, the new file holds only the seeded defaults, well under 4096 bytes.
        QVERIFY(QFileInfo(file).size() < 4096);
    } else if (damage == "full") {
        // A file that can be read but not written: the start loads it all,
        // and a write says where and why it failed and changes nothing.
        TStart start;
        QCOMPARE(start.Texts(), written);
        QVERIFY(Rec().boxes.isEmpty());
        TParameterTransfer transfer(start.panel, start.port, PromptReports([](const QString&) {}));
        start.panel.Field(pfTup).SetText("999");
        QString error;
        {
            // Only the write inside these braces runs under the size limit. The checks after the
            // braces run outside it.
            TFileSizeLimit full(8);
            try {
                transfer.SaveAndBuildParameterFrame();
            } catch (const ERegistryException& e) {
                error = QString::fromUtf8(e.what());
            }
        }
        // The message names the first value that could not be written, the file's path, and the
        // reason.
        QCOMPARE(error, "Could not write 'High distance limit' to " + file + ": File too large");
        // The file is byte-for-byte what it was before the failed write.
        QCOMPARE(TTempHive::FileText(file), good);
    } else if (damage == "folder") {
        QVERIFY(QDir(folder).removeRecursively());
        // A plain file now sits where the settings folder belongs, so the folder cannot be
        // created.
        QVERIFY(TTempHive::WriteFileText(folder, "a file where the folder goes"));
        TSetPanel panel;
        TComPort port;
        QElapsedTimer clock;
        clock.start();
        LoadParametersShowingProblems(panel, port);
        QVERIFY(clock.elapsed() < 1000);
        // The first message names the parameters key. The load must also return within a second,
        // rather than retrying.
        QCOMPARE(Rec().Texts().front(), "Error opening/creating key : Tarmisk");
    }
}

QTEST_MAIN(TestStore)
#include "tst_store.moc"
