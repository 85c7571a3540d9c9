// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: its layout, the connection indicator and the command
// flow over a real pseudo-terminal (the test plays the board), the
// transient message window and the About window.
#include "advpanel.h"
#include "codec.h"
#include "mainform.h"
#include "msgwindow.h"
#include "prompt.h"
#include "parameterfields.h"
#include "ptyconsole.h"
#include "setpanel.h"
#include "settingsstore.h"
#include "advspinedit.h"
#include "vrdigitgroup.h"
#include "vrshadowbutton.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <sys/resource.h>

namespace {

// Adds the user and system CPU time of this process, whole seconds plus microseconds divided by
// 1e6. The hang-up test takes two readings around a wait to tell an idle console from one that
// keeps spinning on a dead port.
double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The Connect button's face while disconnected; connectAndDisconnect and
// openFailureShowsUnavailable expect it back after each loss of connection.
const QColor kMaroon(128, 0, 0);
// The Connect button's face once connected, and also the caption colour of the command panel.
const QColor kGreen(0, 128, 0);

// The five command buttons, in the order the window enables them.
QList<bool> CommandsEnabled(const TMainForm& f)
{
    // Connect is left out because it stays enabled in both states. Only these five follow the
    // connection, so the whole list is compared against kAllOn or kAllOff.
    return {f.WriteVcm->isEnabled(), f.RstVCM->isEnabled(), f.ReadVcm->isEnabled(), f.StartStop->isEnabled(),
            f.SaveToFlash->isEnabled()};
}

// Comparing whole lists makes a single button out of step fail the test, and the failure message
// shows which one.
const QList<bool> kAllOn{true, true, true, true, true};
const QList<bool> kAllOff{false, false, false, false, false};

} // namespace

class TestMainForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void layoutOfWindowAndPanels();
    void layoutOfCommandButtons_data();
    void layoutOfCommandButtons();
    void layoutOfToolBar();
    void statusBarShowsHints();

    void connectAndDisconnect();
    void connectAcceptsAnyStatusWithGoodCheck_data();
    void connectAcceptsAnyStatusWithGoodCheck();
    void connectWithoutAnswerSendsConnectAgain();
    void startStopFlipsCaptionAndWrites();
    void unknownReplyDoesNothing();
    void unsolicitedRepliesChangeNothing_data();
    void unsolicitedRepliesChangeNothing();
    void openFailureShowsUnavailable_data();
    void openFailureShowsUnavailable();
    void hangupGivesOneMessageAndReopens_data();
    void hangupGivesOneMessageAndReopens();

    void boxGateHoldsBackBoxesWhileOneIsOpen();
    void transientMessageKeepsFirstDeadline();
    void aboutIsOneWindow();
    void errorBoxFullStop_data();
    void errorBoxFullStop();
};

void TestMainForm::initTestCase()
{
    // Test mode points QStandardPaths at test-only directories, so the removal in init() never
    // touches a real user's settings.
    QStandardPaths::setTestModeEnabled(true);
}

// Runs before every test function and before every data row. Stored parameters and port settings
// therefore cannot leak from one test into the next.
void TestMainForm::init()
{
    // Every test starts from a fresh settings store.
    for (auto loc : {QStandardPaths::GenericConfigLocation, QStandardPaths::AppConfigLocation})
        QDir(QStandardPaths::writableLocation(loc) + QStringLiteral("/tarmisk")).removeRecursively();
}

void TestMainForm::layoutOfWindowAndPanels()
{
    // The guard collects the boxes the window asks for, which the test reads back through
    // prompt->boxes and Texts(). It is declared before the form, so the form is destroyed first.
    TPromptGuard prompt;
    TMainForm f;
    QCOMPARE(f.windowTitle(), QStringLiteral("   Tarmisk v 1"));
    QCOMPARE(f.size(), QSize(1352, 825));
    // Equal minimum and maximum sizes pin the window at 1352x825.
    QCOMPARE(f.minimumSize(), f.maximumSize()); // not resizable
    QVERIFY(!(f.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(f.ToolPanel->geometry(), QRect(0, 0, 1352, 65));
    QCOMPARE(f.PageControl->geometry(), QRect(8, 71, 1343, 720));
    QCOMPARE(f.PageControl->tabText(0), QStringLiteral("Measure - settings"));
    QCOMPARE(f.PageControl->tabText(1), QStringLiteral("Log"));
    QCOMPARE(f.PageControl->currentWidget(), f.Measure);
    // The geometry is relative to the parent page, so the negative offsets place the panel's
    // corner up and left of the page origin.
    QCOMPARE(f.MeasurePanel->geometry(), QRect(-8, -38, 993, 720));
    QCOMPARE(f.MeasurePanel->Caption(), QStringLiteral("   Measurements"));
    QCOMPARE(f.CmdPanel->geometry(), QRect(512, 410, 481, 313));
    QCOMPARE(f.CmdPanel->Caption(), QStringLiteral("Voice control motor commands"));
    QCOMPARE(f.CmdPanel->CaptionColor(), kGreen);
    QCOMPARE(f.CmdPanel->FaceColor(), QColor(192, 192, 192));
    QCOMPARE(f.SetPanelFrame->geometry(), QRect(991, 2, 341, 681));
    QCOMPARE(f.SetPanelFrame->Caption(), QStringLiteral("Voice control motor  parameters"));
    QCOMPARE(f.StatusBar1->geometry(), QRect(0, 792, 1352, 33));
    QCOMPARE(f.StatusPanel0->width(), 1000);
    QCOMPARE(f.StatusPanel1->width(), 50);
    QVERIFY(!f.Firm()->isVisible());
    QVERIFY(!f.MsgWindow()->isVisible());
    QCOMPARE(f.MsgWindow()->windowTitle(), QStringLiteral("Message "));
    QCOMPARE(f.MsgWindow()->Msg()->text(), QStringLiteral("Msg"));
    QCOMPARE(f.Firm()->windowTitle(), QStringLiteral("  About"));
    QCOMPARE(f.Firm()->size(), QSize(537, 338));
    // All three timers are idle until something starts them. A fresh window sends nothing on its
    // own.
    QVERIFY(!f.Timer1().isActive());
    QVERIFY(!f.Timer2.isActive());
    QVERIFY(!f.MeasureTimer.isActive());
    QCOMPARE(f.Timer1().interval(), 20);
    // Timer2's 2000 ms is the life of the transient message; transientMessageKeepsFirstDeadline
    // measures it.
    QCOMPARE(f.Timer2.interval(), 2000);
    // The measurement poll period; the poll tests expect about five requests per second.
    QCOMPARE(f.MeasureTimer.interval(), 200);
}

void TestMainForm::layoutOfCommandButtons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QColor>("face");
    QTest::addColumn<int>("fontPx");
    QTest::addColumn<bool>("enabled");
    // Only Connect starts enabled. The other five wait for an acknowledged connect, as
    // connectAndDisconnect checks.
    QTest::newRow("Connect") << "Connect" << "DisConnected" << "Connect over USB" << QRect(16, 239, 449, 48) << kMaroon << 16 << true;
    QTest::newRow("StartStop") << "StartStop" << "START" << "Start voice coil motor" << QRect(256, 48, 209, 89) << QColor(0, 0, 255) << 27 << false;
    QTest::newRow("WriteVcm") << "WriteVcm" << "Write VCM parameters " << "Write parameters to VCM" << QRect(16, 48, 209, 41) << QColor(Qt::black) << 16 << false;
    QTest::newRow("SaveToFlash") << "SaveToFlash" << "Save parameters to flash" << "Save all parameters to VCM flash" << QRect(16, 95, 209, 41) << QColor(Qt::black) << 16 << false;
    QTest::newRow("RstVCM") << "RstVCM" << "Reset VCM parameters" << "Reset VCM parameters from flash" << QRect(16, 192, 209, 41) << QColor(Qt::black) << 16 << false;
    QTest::newRow("ReadVcm") << "ReadVcm" << "Read VCM parameters " << "Read parameters from flash" << QRect(256, 192, 209, 41) << QColor(Qt::black) << 16 << false;
}

void TestMainForm::layoutOfCommandButtons()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    QFETCH(QRect, geometry);
    QFETCH(QColor, face);
    QFETCH(int, fontPx);
    QFETCH(bool, enabled);
    TPromptGuard prompt;
    TMainForm f;
    // The lookup goes by objectName, so each row's name must equal the button's object name or the
    // QVERIFY below fails.
    auto* b = f.CmdPanel->findChild<TVrShadowButton*>(name);
    QVERIFY(b);
    QCOMPARE(b->text(), caption);
    QCOMPARE(b->toolTip(), hint);
    // On the command buttons the tool tip and the status tip are the same text. On the toolbar the
    // tool tip adds the keys.
    QCOMPARE(b->statusTip(), hint);
    QCOMPARE(b->geometry(), geometry);
    QCOMPARE(b->FaceColor(), face);
    QCOMPARE(b->font().pixelSize(), fontPx);
    QCOMPARE(b->isEnabled(), enabled);
}

void TestMainForm::layoutOfToolBar()
{
    TPromptGuard prompt;
    TMainForm f;
    const struct {
        QToolButton* button;
        QRect geometry;
        const char* hint;
    } rows[] = {
        {f.Open, {12, 9, 45, 49}, "Open log file"},
        {f.SaveAs, {63, 8, 42, 49}, "Save log file as"},
        {f.Save, {111, 8, 47, 49}, "Save opened file"},
        {f.Print, {164, 8, 45, 49}, "Print log file"},
        {f.Export, {215, 8, 47, 49}, "Export log file to excel"},
        {f.Setup, {268, 8, 45, 49}, "Set network via USB"},
        {f.About, {383, 9, 45, 49}, "About "},
    };
    for (const auto& r : rows) {
        QCOMPARE(r.button->geometry(), r.geometry);
        // The hint in the status bar; the tool tip adds the button's keys.
        QCOMPARE(r.button->statusTip(), QLatin1String(r.hint));
        QVERIFY2(r.button->toolTip().startsWith(QLatin1String(r.hint)), qPrintable(r.button->toolTip()));
        // Every toolbar icon is drawn at 32x32, whatever the button's own size.
        QCOMPARE(r.button->iconSize(), QSize(32, 32));
    }
    QCOMPARE(f.Logo->geometry(), QRect(1046, 8, 298, 57));
    // Tab order of the command buttons follows their table.
    QCOMPARE(f.Connect->nextInFocusChain(), f.StartStop);
}

void TestMainForm::statusBarShowsHints()
{
    TPromptGuard prompt;
    TMainForm f;
    // sendEvent delivers synchronously, so the status panel can be read at once without running
    // the event loop.
    QStatusTipEvent tip(f.Export->statusTip());
    QCoreApplication::sendEvent(f.Export, &tip);
    QCOMPARE(f.StatusPanel0->text(), QStringLiteral("Export log file to excel"));
    // The hint goes to the first panel only; the second stays empty.
    QVERIFY(f.StatusPanel1->text().isEmpty());
}

void TestMainForm::connectAndDisconnect()
{
    // The console wires a window to one end of a pseudo-terminal. c.board is the other end and
    // stands in for the board's side of the link.
    TPtyConsole c;
    QCOMPARE(CommandsEnabled(c.form), kAllOff);
    // The click only writes the request. Until the board answers, the caption stays as it was.
    c.form.Connect->click();
    QVERIFY(c.board.WaitFor(Hex("AC 02 AE 7C")));
    // Take() returns and clears what the board has read, so later WaitFor and Take calls see only
    // new writes.
    QCOMPARE(c.board.Take(), Hex("AC 02 AE 7C"));
    QCOMPARE(c.form.Connect->text(), QStringLiteral("DisConnected")); // not before the answer
    // The caption changes only after the window reads this answer from the port. That is why QTRY
    // keeps running the event loop until it does.
    c.board.Send(Hex("AC 02 AE"));
    QTRY_COMPARE(c.form.Connect->text(), QStringLiteral("Connected"));
    QCOMPARE(c.form.Connect->FaceColor(), kGreen);
    QCOMPARE(CommandsEnabled(c.form), kAllOn);

    // With the indicator showing Connected, the same button sends the disconnect request instead.
    c.form.Connect->click();
    QVERIFY(c.board.WaitFor(Hex("AD 02 AF 7C")));
    c.board.Send(Hex("AD 02 AF"));
    QTRY_COMPARE(c.form.Connect->text(), QStringLiteral("DisConnected"));
    QCOMPARE(c.form.Connect->FaceColor(), kMaroon);
    QCOMPARE(CommandsEnabled(c.form), kAllOff);
    // Disconnecting also resets StartStop to START, although no START/STOP command was sent here.
    QCOMPARE(c.form.StartStop->text(), QStringLiteral("START"));
    QVERIFY(c.form.ComPort1.Connected()); // a disconnect leaves the port open
    QVERIFY(c.prompt->boxes.isEmpty());
}

void TestMainForm::connectAcceptsAnyStatusWithGoodCheck_data()
{
    QTest::addColumn<QByteArray>("ack");
    QTest::addColumn<bool>("connected");
    // In the rows named good, the third byte is the XOR of the first two: AC^02=AE and AC^01=AD.
    // The last row breaks this, since AC^02 is AE, not AD.
    QTest::newRow("status 2") << Hex("AC 02 AE") << true;
    QTest::newRow("status 1, good check") << Hex("AC 01 AD") << true;
    QTest::newRow("wrong check") << Hex("AC 02 AD") << false;
}

void TestMainForm::connectAcceptsAnyStatusWithGoodCheck()
{
    QFETCH(QByteArray, ack);
    QFETCH(bool, connected);
    TPtyConsole c;
    c.form.Connect->click();
    QVERIFY(c.board.WaitFor(Hex("AC 02 AE 7C")));
    // For the refused row nothing changes on screen, so there is no state to QTRY on. A fixed wait
    // gives the dispatcher time to run instead.
    c.board.Send(ack);
    // A good reply sent after a bad one shows the dispatcher has run.
    c.board.Send(Hex("7C 7C"));
    QTest::qWait(80);
    // Compared as a boolean so that one check covers both the accepted rows and the refused one.
    QCOMPARE(c.form.Connect->text() == QLatin1String("Connected"), connected);
    QCOMPARE(CommandsEnabled(c.form), connected ? kAllOn : kAllOff);
}

void TestMainForm::connectWithoutAnswerSendsConnectAgain()
{
    // A board switched off: the indicator stays "DisConnected", so the next
    // click asks to connect again; a disconnect goes out only once the
    // indicator shows "Connected".
    TPtyConsole c;
    c.form.Connect->click();
    QVERIFY(c.board.WaitFor(Hex("AC 02 AE 7C")));
    // The board stays silent, and 50 ms of event loop shows no timeout flips the indicator.
    QTest::qWait(50);
    QCOMPARE(c.form.Connect->text(), QStringLiteral("DisConnected"));
    // Clears the first request, so the next Take can only return what the second click wrote.
    c.board.Take();
    c.form.Connect->click();
    QVERIFY(c.board.WaitFor(Hex("AC 02 AE 7C")));
    QCOMPARE(c.board.Take(), Hex("AC 02 AE 7C"));
    c.board.Send(Hex("AC 02 AE"));
    QTRY_COMPARE(c.form.Connect->text(), QStringLiteral("Connected"));
    c.form.Connect->click();
    // The disconnect request appears only after the acknowledged connect, which shows the button
    // chooses by the indicator and not by its click count.
    QVERIFY(c.board.WaitFor(Hex("AD 02 AF 7C")));
    QCOMPARE(c.board.Take(), Hex("AD 02 AF 7C"));
}

void TestMainForm::startStopFlipsCaptionAndWrites()
{
    TPtyConsole c;
    // Drives the console to an acknowledged connect, so all command buttons are enabled.
    c.Connected();
    c.form.StartStop->click();
    // The caption flips on the click itself, before the request is even read by the board.
    QCOMPARE(c.form.StartStop->text(), QStringLiteral("STOP"));
    QVERIFY(c.board.WaitFor(Hex("AE 02 AC 7C")));
    c.board.Take();
    c.form.StartStop->click();
    QCOMPARE(c.form.StartStop->text(), QStringLiteral("START"));
    QVERIFY(c.board.WaitFor(Hex("AF 02 AD 7C")));
    // The board never answered START, so the poll must not have started.
    QVERIFY(!c.form.MeasureTimer.isActive()); // no answer to START came
}

void TestMainForm::unknownReplyDoesNothing()
{
    TPtyConsole c;
    c.Connected();
    // Nothing is expected to change, so there is no condition to QTRY; the fixed wait lets the
    // bytes arrive and be dispatched.
    c.board.Send(Hex("AF 02 AD 7C 00 55"));
    QTest::qWait(80);
    QCOMPARE(c.form.Connect->text(), QStringLiteral("Connected"));
    QCOMPARE(CommandsEnabled(c.form), kAllOn);
    QVERIFY(c.prompt->boxes.isEmpty());
}

void TestMainForm::unsolicitedRepliesChangeNothing_data()
{
    // Replies nobody asked for, each sent three times: whatever they say,
    // nothing is sent, stored, shown or changed.
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QByteArray>("reply");
    // A dump of all 4321 differs from the 1234 typed into the fields below, so a dump that got
    // applied would show.
    TParameterFrame dump{};
    TParameterValues values{};
    values.fill(4321);
    EncodeParameterDump(dump.data(), values, 1);
    const QByteArray dumpBytes(reinterpret_cast<const char*>(dump.data()), qsizetype(dump.size()));
    // If this measurement were applied, the distance would read 017.17 instead of the initial
    // 000.00 checked below.
    const TMeasurementFrame meas = EncodeMeasurement({17170, 2, 25, 1000, 0, {}});
    const QByteArray measBytes(reinterpret_cast<const char*>(meas.data()), qsizetype(meas.size()));
    // Only this row runs disconnected. There, a connect acknowledgement is unasked for, while
    // every other row runs connected with no command pending.
    QTest::newRow("connect acknowledgement") << false << Hex("AC 02 AE");
    QTest::newRow("disconnect acknowledgement") << true << Hex("AD 02 AF");
    QTest::newRow("start acknowledgement") << true << Hex("AE 02 AC");
    QTest::newRow("write request acknowledgement") << true << Hex("AA 02 A8");
    QTest::newRow("parameter acknowledgement") << true << Hex("AB 02 A9");
    QTest::newRow("store acknowledgement") << true << Hex("CB 02 C9");
    QTest::newRow("parameter dump") << true << dumpBytes;
    QTest::newRow("measurement") << true << measBytes;
}

void TestMainForm::unsolicitedRepliesChangeNothing()
{
    QFETCH(bool, connected);
    QFETCH(QByteArray, reply);
    TPtyConsole c;
    c.Connected();
    if (!connected) {
        // Connected once and disconnected: the port is open, the indicator
        // shows "DisConnected".
        c.form.Connect->click();
        QVERIFY(c.board.WaitFor(Hex("AD 02 AF 7C")));
        c.board.Send(Hex("AD 02 AF"));
        QTRY_COMPARE(c.form.Connect->text(), QStringLiteral("DisConnected"));
        c.board.Take();
    }
    // Each field gets text different from both the dump and the stored value, so a write to either
    // direction is caught.
    for (std::size_t i = 0; i < pfCount; ++i)
        c.form.SetPanel->Field(TParamField(i)).SetText(QStringLiteral("1234"));
    // Read before the replies so the comparison does not depend on whatever the store held
    // initially.
    QString storedBefore;
    ReadSetting(Store::ParameterKey, QStringLiteral("High distance limit"), storedBefore);
    const QString caption = c.form.Connect->text();
    for (int i = 0; i < 3; ++i) {
        c.board.Send(reply);
        QTest::qWait(40);
    }
    // The ledger's refused count reaching 3 shows that all three replies were read and turned
    // down, rather than not yet arrived.
    QTRY_COMPARE(c.form.Dispatcher().Ledger().Total().refused, 3u);
    // An empty Take shows the window answered none of the replies with a write.
    QCOMPARE(c.board.Take(), QByteArray());
    QCOMPARE(c.form.Connect->text(), caption);
    // The buttons are compared with the state set up above, so the disconnected row expects them
    // all still off.
    QCOMPARE(CommandsEnabled(c.form), connected ? kAllOn : kAllOff);
    QVERIFY(!c.form.MeasureTimer.isActive());
    QCOMPARE(c.form.Distance->Text(), QStringLiteral("000.00"));
    for (std::size_t i = 0; i < pfCount; ++i)
        QCOMPARE(c.form.SetPanel->Field(TParamField(i)).Text(), QStringLiteral("1234"));
    QString stored;
    ReadSetting(Store::ParameterKey, QStringLiteral("High distance limit"), stored);
    QCOMPARE(stored, storedBefore);
    QVERIFY(!c.form.MsgWindow()->isVisible());
    QVERIFY(c.prompt->boxes.isEmpty());
}

void TestMainForm::openFailureShowsUnavailable_data()
{
    QTest::addColumn<QString>("port");
    // An empty port name and a path that does not exist must both end the same way: one box, no
    // connection.
    QTest::newRow("empty name") << QString();
    QTest::newRow("missing port") << QStringLiteral("/dev/tarmisk-missing");
}

void TestMainForm::openFailureShowsUnavailable()
{
    QFETCH(QString, port);
    TPromptGuard prompt;
    TMainForm f;
    // The settings are copied, changed and written back; only the port name differs from the
    // defaults.
    TComPortSettings s = f.ComPort1.Settings();
    s.port = port;
    f.ComPort1.SetSettings(s);
    // Pre-setting green makes the maroon check below prove the failure path assigns the colour,
    // instead of finding the initial one.
    f.Connect->SetFaceColor(kGreen); // so that the maroon is seen to be set
    // Drops any box raised while the window was built, so Texts() holds only what the click
    // produced.
    prompt->Clear();
    f.Connect->click();
    QCOMPARE(prompt->Texts(), QStringList{"Comport unavailable !"});
    QCOMPARE(f.Connect->FaceColor(), kMaroon);
    QCOMPARE(f.Connect->text(), QStringLiteral("DisConnected"));
    // The indicator state decides the next click, so it must read as not connected even though no
    // disconnect was sent.
    QVERIFY(!f.IndicatorConnected()); // the next click asks to connect again
}

void TestMainForm::hangupGivesOneMessageAndReopens_data()
{
    // What meets the hang-up first: the port's own error notification, or a
    // write of the console made before that notification is handled.
    QTest::addColumn<QString>("firstToMeetIt");
    // An empty name means the hang-up is left for the port's own error notification. The other
    // rows make a write meet it first.
    QTest::newRow("the port's notification") << QString();
    QTest::newRow("a poll write") << QStringLiteral("poll");
    QTest::newRow("a STOP click") << QStringLiteral("stop");
}

void TestMainForm::hangupGivesOneMessageAndReopens()
{
    QFETCH(QString, firstToMeetIt);
    // The port is named by a link, as a by-id name would be: after the
    // cable comes back the same name leads to the new device.
    QTemporaryDir dir;
    // The link lives inside the temporary directory and is removed with it.
    const QString link = dir.filePath(QStringLiteral("board"));
    TPromptGuard prompt;
    // The first board stays alive to the end. Hangup closes its side of the link while the object
    // remains.
    auto board = std::make_unique<TPtyBoard>();
    QVERIFY(QFile::link(board->Path(), link));
    TMainForm f;
    TComPortSettings s = f.ComPort1.Settings();
    s.port = link;
    f.ComPort1.SetSettings(s);
    prompt->Clear();

    f.Connect->click();
    QVERIFY(board->WaitFor(Hex("AC 02 AE 7C")));
    board->Send(Hex("AC 02 AE"));
    QTRY_COMPARE(f.Connect->text(), QStringLiteral("Connected"));
    f.StartStop->click();
    QVERIFY(board->WaitFor(Hex("AE 02 AC 7C")));
    board->Send(Hex("AE 02 AC"));
    // The poll runs only after START is acknowledged, so the hang-up below hits a measuring
    // window.
    QTRY_VERIFY(f.MeasureTimer.isActive());

    board->Hangup();
    if (firstToMeetIt == QLatin1String("poll"))
        Guarded(&f, [&f] { f.MeasureTimerTimer(); });
    else if (firstToMeetIt == QLatin1String("stop"))
        f.StartStop->click();
    // The expected list has exactly one entry, so a second box for the same hang-up fails the
    // check.
    QTRY_COMPARE(prompt->Texts(), QStringList{"Comport is NOT connected ! Atach cable !"});
    QCOMPARE(f.Connect->text(), QStringLiteral("DisConnected"));
    QCOMPARE(f.Connect->FaceColor(), kMaroon);
    QVERIFY(!f.WriteVcm->isEnabled());
    QVERIFY(!f.MeasureTimer.isActive());
    QCOMPARE(f.StartStop->text(), QStringLiteral("START"));
    // The port itself is closed, unlike after a plain disconnect, where it stays open.
    QVERIFY(!f.ComPort1.Connected());
    const double before = CpuSeconds();
    QTest::qWait(600);
    QCOMPARE(prompt->boxes.size(), 1);
    // 600 ms of wall time with under 0.2 s of CPU. A console that kept polling or retrying the
    // lost port would burn more.
    QVERIFY2(CpuSeconds() - before < 0.2, "the console must go idle after losing the port");

    // The cable comes back: the next Connect opens the port afresh and connects.
    auto again = std::make_unique<TPtyBoard>();
    // The link is pointed at the new pseudo-terminal under the same name. A reopen by name reaches
    // the new device, not the hung-up one.
    QFile::remove(link);
    QVERIFY(QFile::link(again->Path(), link));
    f.Connect->click();
    QVERIFY(again->WaitFor(Hex("AC 02 AE 7C")));
    again->Send(Hex("AC 02 AE"));
    QTRY_COMPARE(f.Connect->text(), QStringLiteral("Connected"));
    // Reconnecting raises no further box; the count still holds only the hang-up message.
    QCOMPARE(prompt->boxes.size(), 1);
}

void TestMainForm::boxGateHoldsBackBoxesWhileOneIsOpen()
{
    // While a box is open its event loop runs, and more of the same kind may
    // be asked for from inside it: they are counted, not stacked.
    TBoxGate gate;
    // Records each Suppressed signal with its arguments, so the number held back can be read
    // afterwards.
    QSignalSpy held(&gate, &TBoxGate::Suppressed);
    QStringList shown;
    const bool first = gate.Show([&] {
        shown << "first";
        QVERIFY(gate.IsOpen());
        // While the first box is open, each further Show returns false and its body never runs.
        QVERIFY(!gate.Show([&] { shown << "second"; }));
        QVERIFY(!gate.Show([&] { shown << "third"; }));
    });
    QVERIFY(first);
    QCOMPARE(shown, QStringList{"first"});
    QCOMPARE(held.size(), 1);
    // One signal, emitted once, carries the count of boxes held back, here 2 for "second" and
    // "third".
    QCOMPARE(held[0][0].toInt(), 2);
    // Closed: the next box is shown, and a box that throws still closes.
    QVERIFY(gate.Show([&] { shown << "later"; }));
    // The exception passes through Show, but the gate still closes, so the later IsOpen check is
    // false.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, gate.Show([] { throw std::runtime_error("x"); }));
    QVERIFY(!gate.IsOpen());
    QCOMPARE(shown, (QStringList{"first", "later"}));
    // No further signal: nothing was held back after the first box, so nothing more is reported.
    QCOMPARE(held.size(), 1);
}

void TestMainForm::transientMessageKeepsFirstDeadline()
{
    TPromptGuard prompt;
    TMainForm f;
    QElapsedTimer clock;
    clock.start();
    f.ShowTransientMessage(QStringLiteral("first"));
    QVERIFY(f.MsgWindow()->isVisible());
    QCOMPARE(f.MsgWindow()->Msg()->text(), QStringLiteral("first"));
    // The second message arrives 1500 ms into the first one's 2000 ms life.
    QTest::qWait(1500);
    f.ShowTransientMessage(QStringLiteral("second"));
    QCOMPARE(f.MsgWindow()->Msg()->text(), QStringLiteral("second"));
    QTRY_VERIFY_WITH_TIMEOUT(!f.MsgWindow()->isVisible(), 3000);
    // Hidden 2000 ms after the first message, not 2000 ms after the second.
    QVERIFY2(clock.elapsed() < 2900, qPrintable(QString::number(clock.elapsed())));
    // The timer stops once the window hides, instead of firing again.
    QVERIFY(!f.Timer2.isActive());
}

void TestMainForm::aboutIsOneWindow()
{
    TPromptGuard prompt;
    TMainForm f;
    f.About->click();
    // The second click must bring up the same window, not a second one.
    f.About->click();
    QVERIFY(f.Firm()->isVisible());
    int visibleAbouts = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        visibleAbouts += (w->objectName() == QLatin1String("Firm") && w->isVisible());
    QCOMPARE(visibleAbouts, 1);
    f.Firm()->close();
    QVERIFY(!f.Firm()->isVisible());
    // Closing only hides the window; another click shows it again.
    f.About->click();
    QVERIFY(f.Firm()->isVisible());
}

void TestMainForm::errorBoxFullStop_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // A full stop is added only when the last character's code is above '.': a letter or '/' gets
    // one, while '!', '"', '.', a blank or an empty text stays as it is.
    QTest::newRow("letter") << "Write timeout" << "Write timeout.";
    QTest::newRow("exclamation (code below '.')") << "Comport unavailable !" << "Comport unavailable !";
    QTest::newRow("already a full stop") << "File does not exist." << "File does not exist.";
    QTest::newRow("trailing blank") << "File contains no data or corrupt file " << "File contains no data or corrupt file ";
    QTest::newRow("slash (code above '.')") << "C:/" << "C:/.";
    QTest::newRow("quote (code below '.')") << "Cannot open file \"x\"" << "Cannot open file \"x\"";
    QTest::newRow("empty") << "" << "";
}

void TestMainForm::errorBoxFullStop()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    // Checks the text rule directly first, then the same rule on the path a thrown error takes.
    QCOMPARE(ErrorBoxText(text), shown);
    TPromptGuard prompt;
    QWidget w;
    // Guarded catches the exception thrown inside the lambda and raises one error box, whose text
    // the prompt guard records.
    Guarded(&w, [&] { throw std::runtime_error(text.toStdString()); });
    QCOMPARE(prompt->Texts(), QStringList{shown});
}

QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
