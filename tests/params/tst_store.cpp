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

#include <QtTest>

#include <memory>

namespace {

// One start of the console: a fresh panel and port, loaded from the store.
struct TStart {
    TSetPanel panel;
    TComPort port;
    TStart() { LoadParametersShowingProblems(panel, port); }
    QStringList Texts() const
    {
        QStringList out;
        for (std::size_t i = 0; i < pfCount; ++i)
            out << panel.Field(TParamField(i)).Text();
        return out;
    }
};

void StorePort(const QString& name)
{
    TComPort port;
    TComPortSettings s = port.Settings();
    s.port = name;
    port.SetSettings(s);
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

private:
    TRecordingPrompt& Rec() { return **prompt_; }

    std::unique_ptr<TTempHive> hive_;
    std::unique_ptr<TPromptGuard> prompt_;
    TKeyFailuresToPrompt keyFailures_;
};

void TestStore::init()
{
    hive_ = std::make_unique<TTempHive>();
    QVERIFY(hive_->IsValid());
    prompt_ = std::make_unique<TPromptGuard>();
}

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
    ReadSetting("Tarmisk", "T down", v); // missing: left as it was
    QCOMPARE(v, "300");
    ReadSetting("Elsewhere", "x", v); // a missing key opens all the same
    QCOMPARE(v, "300");
    QVERIFY(Rec().boxes.isEmpty());
}

void TestStore::firstStartSeedsTheDefaults()
{
    TStart start;
    QCOMPARE(TTempHive::Value("Tarmisk", "First"), "First time ok");
    for (const TParamFieldInfo& f : ParamFields())
        QCOMPARE(TTempHive::Value("Tarmisk", f.storeName), "0");
    QCOMPARE(TTempHive::Value("Tarmisk", "Mode"), "2");
    QCOMPARE(start.Texts(), QStringList(pfCount, "0"));
    QCOMPARE(start.panel.Mode().ItemIndex(), 2);
    // The port's name is empty until one is chosen.
    QVERIFY(!TTempHive::Exists("Comport\\ComPort1", "Port"));
    QCOMPARE(start.port.Settings().port, QString());
    QCOMPARE(start.port.Settings().baudRate, br9600);
    QVERIFY(Rec().boxes.isEmpty());
}

void TestStore::restartShowsTheLastWrite()
{
    const QStringList written = {"5000", "1000", "200", "100", "300", "150", "300",
                                 "150", "10", "2", "1", "900", "40000", "2000"};
    {
        TStart start;
        TParameterTransfer transfer(start.panel, start.port, PromptReports([](const QString&) {}));
        for (std::size_t i = 0; i < pfCount; ++i)
            start.panel.Field(TParamField(i)).SetText(written[qsizetype(i)]);
        start.panel.Mode().SetItemIndex(0);
        transfer.SaveAndBuildParameterFrame();
        // Then the parameters are read from the board: the panel changes, the store not.
        TParameterFrame dump{};
        TParameterValues values{};
        values.fill(9);
        EncodeParameterDump(dump.data(), values, 2);
        transfer.HandleParameterDump(dump.data());
        QCOMPARE(start.panel.Field(pfTup).Text(), "9");
    }
    TStart restart;
    QStringList expected = written;
    expected[pfPwmDown] = "-25536"; // stored as the signed 16-bit value
    QCOMPARE(restart.Texts(), expected);
    QCOMPARE(restart.panel.Mode().ItemIndex(), 0);
    QVERIFY(Rec().boxes.isEmpty());
}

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
    QCOMPARE(start.panel.Field(pfTidle).Text(), reseeds ? "0" : "123");
    QCOMPARE(start.panel.Mode().ItemIndex(), reseeds ? 2 : 0);
    QCOMPARE(TTempHive::Value("Tarmisk", "First"), reseeds ? QString("First time ok") : marker);
}

void TestStore::deletedValueLeavesItsFieldEmpty()
{
    { TStart first; }
    WriteSetting("Tarmisk", "PID I", "17");
    WriteSetting("Tarmisk", "Mode", "1");
    StorePort("ttyUSB0");
    {
        TRegistry reg;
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
    QCOMPARE(start.panel.Mode().ItemIndex(), selected);
    QCOMPARE(start.panel.Field(pfTup).Text(), "300");
    // The port settings are loaded whatever the mode held.
    QCOMPARE(start.port.Settings().port, "ttyACM1");
    if (error.isEmpty()) {
        QVERIFY(Rec().boxes.isEmpty());
    } else {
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
    QCOMPARE(Rec().boxes[1].text,
             "'' is not a valid integer value.\nError opening/creating key : Comport\\ComPort1.");
    QCOMPARE(start.Texts(), QStringList(pfCount, ""));
    QCOMPARE(start.panel.Mode().ItemIndex(), -1);
}

void TestStore::keyFailureDuringAWriteIsReportedOnce()
{
    TSetPanel panel;
    TComPort port;
    TParameterTransfer transfer(panel, port, PromptReports([](const QString&) {}));
    for (std::size_t i = 0; i < pfCount; ++i)
        panel.Field(TParamField(i)).SetText("1");
    panel.Mode().SetItemIndex(1);
    QVERIFY(QDir().mkpath(TTempHive::UserFile()));
    transfer.SaveAndBuildParameterFrame(); // goes on: the frame is built all the same
    QCOMPARE(Rec().Texts(), QStringList{"Error opening/creating key : Tarmisk"});
    QCOMPARE(transfer.Frame()[0], std::uint8_t(0xAB));
    QCOMPARE(transfer.Frame()[29], std::uint8_t(2));
    // A second write is a second operation, with its own message.
    transfer.SaveAndBuildParameterFrame();
    QCOMPARE(Rec().boxes.size(), 2);
}

void TestStore::portSettingsSurviveACloseAndARestart()
{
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

QTEST_MAIN(TestStore)
#include "tst_store.moc"
