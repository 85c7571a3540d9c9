// SPDX-License-Identifier: GPL-3.0-or-later
// The serial port's own settings in the store: where they land (the path
// rule), the values and texts written, and how they are read back.
#include "comport.h"
#include "registry.h"
#include "temphive.h"

#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(TComPortSettings)

namespace {

// Expected result of a load that finds nothing usable: the default settings with the port name
// cleared. loads_data starts each row from it and changes only the fields that the row's stored
// texts set.
TComPortSettings Fallback()
{
    TComPortSettings s;
    s.port.clear();
    return s;
}

// Writes string pairs under the current-user root and creates the key if needed. A failing QVERIFY
// here returns only from this helper, so the calling test still runs its own checks after the
// failure is recorded.
void Put(const QString& key, const QList<QPair<QString, QString>>& values)
{
    TRegistry reg;
    QVERIFY(reg.OpenKey(key, true));
    for (const auto& [name, value] : values)
        reg.WriteString(name, value);
}

} // namespace

// Checks how TComPort stores and loads its settings in the registry store. Each test runs against
// a fresh temporary hive, made in init and dropped in cleanup.
class TestPortStore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { hive_.reset(); }

    void pathRule_data();
    void pathRule();
    void pathWithoutBackslashOpensNothing();
    void storesTheSixValues();
    void customRateIsAnInteger();
    void loads_data();
    void loads();
    void wrongTypeIsReportedAfterTheRestIsLoaded();
    void firstRunLoadsTheFallback();
    void survivesACloseAndARestart();
    void onlyTheRegistryIsSupported();
    void fullDiskAtCloseSaysSo();

private:
    // The temporary hive for the running test. Resetting it in cleanup discards what the test
    // wrote, so no test sees another's keys.
    std::unique_ptr<TTempHive> hive_;
};

void TestPortStore::init()
{
    hive_ = std::make_unique<TTempHive>();
    // Stops the test early if the hive could not be set up, rather than letting it read or write a
    // hive that is not there.
    QVERIFY(hive_->IsValid());
}

// The path rule as these rows show it. A leading HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE segment,
// in any letter case, picks the root and is left out of the key. Otherwise the first segment is
// dropped and the root is the current user. The port's object name is then appended. Example:
// "Other\\A\\B" gives "A\\B\\ComPort1" under the user root, and a trailing backslash adds no empty
// segment.
void TestPortStore::pathRule_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("machine");
    QTest::addColumn<QString>("key");
    QTest::newRow("the console's path") << "Tarmisk\\Comport" << false << "Comport\\ComPort1";
    QTest::newRow("current user root") << "HKEY_CURRENT_USER\\Software\\Tarmisk" << false << "Software\\Tarmisk\\ComPort1";
    QTest::newRow("root in another case") << "hkey_Current_User\\Comport" << false << "Comport\\ComPort1";
    QTest::newRow("machine root") << "HKEY_LOCAL_MACHINE\\Comport" << true << "Comport\\ComPort1";
    QTest::newRow("machine root lower case") << "hkey_local_machine\\Comport" << true << "Comport\\ComPort1";
    QTest::newRow("trailing backslash") << "Tarmisk\\Comport\\" << false << "Comport\\ComPort1";
    QTest::newRow("deeper key") << "Other\\A\\B" << false << "A\\B\\ComPort1";
}

void TestPortStore::pathRule()
{
    QFETCH(QString, path);
    QFETCH(bool, machine);
    QFETCH(QString, key);
    TComPort port;
    // The last key segment comes from the object name, so every row's expected key depends on this
    // name.
    QCOMPARE(port.objectName(), "ComPort1");
    port.StoreSettings(stRegistry, path);

    // A separate accessor on the expected root shows where the store landed. The other root's file
    // must never have been created.
    TRegistry reg(machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER);
    QVERIFY(reg.OpenKey(key, false));
    QCOMPARE(reg.ReadString("Port"), "COM1");
    QVERIFY(!QFile::exists(machine ? TTempHive::UserFile() : TTempHive::MachineFile()));

    // And it is read back from the same place.
    reg.WriteString("Port", "ttyUSB3");
    // A second port reads back the value written here by hand, not the stored "COM1". This proves
    // LoadSettings resolves the path by the same rule as StoreSettings.
    TComPort other;
    other.LoadSettings(stRegistry, path);
    QCOMPARE(other.Settings().port, "ttyUSB3");
}

// With no backslash, nothing is left once the first segment is dropped. So the store creates
// neither hive file, and the load leaves the settings alone, shown by the edited port name
// surviving it.
void TestPortStore::pathWithoutBackslashOpensNothing()
{
    TComPort port;
    port.StoreSettings(stRegistry, "Comport");
    QVERIFY(!QFile::exists(TTempHive::UserFile()));
    QVERIFY(!QFile::exists(TTempHive::MachineFile()));
    TComPortSettings s = port.Settings();
    s.port = "ttyS9";
    port.SetSettings(s);
    port.LoadSettings(stRegistry, "Comport");
    QCOMPARE(port.Settings(), s);
}

// Every setting is written as a string: the rate as its number, data bits as a digit, one and a
// half stop bits as "1.5", and parity and flow control by name. A rate that is not custom writes
// no CustomBaudRate value. The path's dropped first segment never becomes a key of its own.
void TestPortStore::storesTheSixValues()
{
    TComPort port; // never opened
    TComPortSettings s;
    s.port = "/dev/ttyACM0";
    s.baudRate = br115200;
    s.dataBits = dbSeven;
    s.stopBits = sbOne5StopBits;
    s.parity = prMark;
    s.SetFlowChoice(fwHardware);
    port.SetSettings(s);
    // Storing needs no open connection; only the settings object is written.
    port.StoreSettings(stRegistry, "Tarmisk\\Comport");

    TRegistry reg;
    QVERIFY(reg.OpenKey("Comport\\ComPort1", false));
    QCOMPARE(reg.ReadString("Port"), "/dev/ttyACM0");
    QCOMPARE(reg.ReadString("BaudRate"), "115200");
    QCOMPARE(reg.ReadString("DataBits"), "7");
    QCOMPARE(reg.ReadString("StopBits"), "1.5");
    QCOMPARE(reg.ReadString("Parity"), "Mark");
    QCOMPARE(reg.ReadString("FlowControl"), "Hardware");
    QVERIFY(!reg.ValueExists("CustomBaudRate"));
    // Nothing of the port lands among the parameters.
    QVERIFY(!reg.KeyExists("\\Tarmisk"));
}

// A custom rate is stored as the text "Custom" plus a separate integer-typed CustomBaudRate.
// Loading restores both, and BitsPerSecond then yields the custom number, 250000 here.
void TestPortStore::customRateIsAnInteger()
{
    TComPort port;
    TComPortSettings s;
    s.baudRate = brCustom;
    s.customBaudRate = 250000;
    port.SetSettings(s);
    port.StoreSettings(stRegistry, "Tarmisk\\Comport");
    TRegistry reg;
    QVERIFY(reg.OpenKey("Comport\\ComPort1", false));
    QCOMPARE(reg.ReadString("BaudRate"), "Custom");
    QCOMPARE(reg.ReadInteger("CustomBaudRate"), 250000);

    TComPort other;
    other.LoadSettings(stRegistry, "Tarmisk\\Comport");
    QCOMPARE(other.Settings().baudRate, brCustom);
    QCOMPARE(other.Settings().customBaudRate, 250000);
    QCOMPARE(other.Settings().BitsPerSecond(), 250000);
}

// Each row gives name/value pairs to store and the settings expected after loading. The loading
// port is preset to COM9, 300 baud and odd parity, yet no row expects those values. A load
// therefore starts from the fallback, not from the port's current settings. Names and texts match
// in any letter case. The port name is kept as written ("com4"). Unknown texts fall back to the
// fallback, for example rate 9601, 9 data bits, 3 stop bits and "Odd " with its trailing blank. So
// do empty texts, and "custom" without a stored number.
void TestPortStore::loads_data()
{
    QTest::addColumn<QStringList>("stored"); // name, value, name, value...
    QTest::addColumn<TComPortSettings>("expected");

    TComPortSettings s = Fallback();
    QTest::newRow("nothing stored: the fallback") << QStringList{} << s;

    s = Fallback();
    s.port = "COM3";
    s.baudRate = br19200;
    s.dataBits = dbSeven;
    s.stopBits = sbTwoStopBits;
    s.parity = prEven;
    s.SetFlowChoice(fwSoftware);
    QTest::newRow("every value") << QStringList{"Port", "COM3", "BaudRate", "19200", "DataBits", "7", "StopBits", "2",
                                                "Parity", "Even", "FlowControl", "Software"}
                                 << s;

    s = Fallback();
    s.parity = prSpace;
    s.SetFlowChoice(fwHardware);
    QTest::newRow("texts in another case") << QStringList{"parity", "SPACE", "FLOWCONTROL", "hardware"} << s;

    s = Fallback();
    s.port = "com4";
    QTest::newRow("unknown texts fall back") << QStringList{"Port", "com4", "BaudRate", "9601", "DataBits", "9",
                                                            "StopBits", "3", "Parity", "Odd ", "FlowControl", "Some"}
                                             << s;
    s = Fallback();
    QTest::newRow("empty texts fall back") << QStringList{"BaudRate", "", "Parity", "", "FlowControl", ""} << s;

    s = Fallback();
    QTest::newRow("custom rate without its number") << QStringList{"BaudRate", "custom"} << s;
}

// Pairs the flat list into name/value entries. The i + 1 bound skips a trailing name that has no
// value.
void TestPortStore::loads()
{
    QFETCH(QStringList, stored);
    QFETCH(TComPortSettings, expected);
    QList<QPair<QString, QString>> values;
    for (qsizetype i = 0; i + 1 < stored.size(); i += 2)
        values.append({stored[i], stored[i + 1]});
    Put("Comport\\ComPort1", values);

    TComPort port;
    // The flow settings stay as they are unless a known choice is stored.
    TComPortSettings before = port.Settings();
    // These differ from the fallback in port, rate and parity, so a row passes only if the load
    // replaces them.
    before.port = "COM9";
    before.baudRate = br300;
    before.parity = prOdd;
    port.SetSettings(before);
    port.LoadSettings(stRegistry, "Tarmisk\\Comport");
    QCOMPARE(port.Settings(), expected);
}

// A Port value of a foreign type, put there as a string list, makes LoadSettings throw
// ERegistryException naming the value. The other values are still applied: rate and parity are
// loaded, and the port stays empty as in the fallback.
void TestPortStore::wrongTypeIsReportedAfterTheRestIsLoaded()
{
    Put("Comport\\ComPort1", {{"BaudRate", "57600"}, {"Parity", "Odd"}});
    TTempHive::PutForeign("Comport\\ComPort1", "Port", QStringList{"COM3", "COM4"});
    TComPort port;
    try {
        port.LoadSettings(stRegistry, "Tarmisk\\Comport");
        QFAIL("no exception");
    } catch (const ERegistryException& e) {
        QCOMPARE(QString::fromUtf8(e.what()), "Invalid data type for 'Port'");
    }
    QCOMPARE(port.Settings().port, QString());
    QCOMPARE(port.Settings().baudRate, br57600);
    QCOMPARE(port.Settings().parity, prOdd);
}

void TestPortStore::firstRunLoadsTheFallback()
{
    // With an empty hive, the load yields exactly Fallback(), including its empty port.
    TComPort port;
    port.LoadSettings(stRegistry, "Tarmisk\\Comport");
    QCOMPARE(port.Settings(), Fallback());
    // The key is opened with creation; it shows in the file with the first
    // store.
    QVERIFY(!TRegistry().KeyExists("Comport\\ComPort1"));
    port.StoreSettings(stRegistry, "Tarmisk\\Comport");
    QVERIFY(TRegistry().KeyExists("Comport\\ComPort1"));
}

void TestPortStore::survivesACloseAndARestart()
{
    // Settings that differ from the defaults in port, rate, parity and flow, so the restarted port
    // can only match them by reading them back.
    TComPortSettings chosen;
    chosen.port = "/dev/serial/by-id/usb-VCM_board-if00";
    chosen.baudRate = br38400;
    chosen.parity = prOdd;
    chosen.SetFlowChoice(fwNone);
    {
        TComPort port; // the first run: nothing stored, the port never opened
        port.LoadSettings(stRegistry, "Tarmisk\\Comport");
        port.SetSettings(chosen);
        port.StoreSettings(stRegistry, "Tarmisk\\Comport");
    }
    // The block scope above ended the first port, so this port models a restart that loads from
    // the hive alone. Comparing the file bytes afterwards shows that a store with nothing changed
    // rewrites identical text.
    TComPort port;
    port.LoadSettings(stRegistry, "Tarmisk\\Comport");
    QCOMPARE(port.Settings(), chosen);
    // A second close without changes writes the same again.
    const QByteArray text = TTempHive::FileText(TTempHive::UserFile());
    port.StoreSettings(stRegistry, "Tarmisk\\Comport");
    QCOMPARE(TTempHive::FileText(TTempHive::UserFile()), text);
}

void TestPortStore::onlyTheRegistryIsSupported()
{
    // Only stRegistry is handled. The ini-file store type throws EComPortError for both store and
    // load, and no hive file is created.
    TComPort port;
    QVERIFY_THROWS_EXCEPTION(EComPortError, port.StoreSettings(stIniFile, "Tarmisk\\Comport"));
    QVERIFY_THROWS_EXCEPTION(EComPortError, port.LoadSettings(stIniFile, "Tarmisk\\Comport"));
    QVERIFY(!QFile::exists(TTempHive::UserFile()));
}

void TestPortStore::fullDiskAtCloseSaysSo()
{
    // The store at close meets a full disk: the message names the file and
    // the reason (the key itself opened), and the file keeps the old six.
    TComPort port;
    TComPortSettings s;
    s.port = "/dev/ttyACM0";
    port.SetSettings(s);
    // A first store without any limit gives the file bytes that the failing store must leave in
    // place.
    port.StoreSettings(stRegistry, "Tarmisk\\Comport");
    const QByteArray before = TTempHive::FileText(TTempHive::UserFile());
    s.port = "/dev/ttyACM1";
    port.SetSettings(s);
    QString error;
    {
        // The limit lasts only to the end of this block. The error is caught inside it and
        // compared after it, when writes are unlimited again. The expected message names the Port
        // value and the user file.
        TFileSizeLimit full(8);
        try {
            port.StoreSettings(stRegistry, "Tarmisk\\Comport");
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    }
    QCOMPARE(error, "Could not write 'Port' to " + TTempHive::UserFile() + ": File too large");
    // The unchanged bytes show the failed store replaced nothing, so the first port name is still
    // on disk.
    QCOMPARE(TTempHive::FileText(TTempHive::UserFile()), before);
}

QTEST_MAIN(TestPortStore)
#include "tst_portstore.moc"
