// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter commands over a real pseudo-terminal, the test playing the
// board: what the console writes for each button and each reply, and what
// the operator sees.
#include "advspinedit.h"
#include "comport.h"
#include "dispatcher.h"
#include "ptyboard.h"
#include "radiogroup.h"
#include "promptwiring.h"
#include "recordingprompt.h"
#include "setpanel.h"
#include "temphive.h"
#include "transfer.h"

#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Runs TParameterTransfer against a pseudo-terminal opened by TPtyBoard, with the test sending the
// board's replies by hand. init() opens the port on the board's path and gives a TReplyDispatcher
// one transfer handler per reply code; any HandlerFailed text lands in failures_, which must be
// empty at cleanup(). Requests are four bytes: code, 02, code XOR 02, 7C. Replies are three bytes:
// code, status and code XOR status; status 02 is taken, 01 refused, and other statuses or wrong
// checks show nothing. Further tests cover the marks the panel puts on fields that differ from the
// board's last known values.
const QStringList WorkedTexts = {"5000", "1000", "200", "100", "300", "150", "300",
                                 "150",  "10",   "2",   "1",   "900", "-100", "2000"};
// The frame for WorkedTexts with Oscillation: AB, fourteen big-endian words, mode byte 03, check
// 4E, end 7C.
const char* WorkedFrame = "AB 13 88 03 E8 00 C8 00 64 01 2C 00 96 01 2C 00 96 00 0A 00 02 00 01 03 84 FF 9C 07 D0 03 4E 7C";
// The same words as a dump: code CA, and the check moves from 4E to 2F because AB ^ CA = 61.
const char* WorkedDump = "CA 13 88 03 E8 00 C8 00 64 01 2C 00 96 01 2C 00 96 00 0A 00 02 00 01 03 84 FF 9C 07 D0 03 2F 7C";

} // namespace

class TestTransferPty : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void buttonsWriteTheirCommands_data();
    void buttonsWriteTheirCommands();
    void writeExchange();
    void replies_data();
    void replies();
    void unsolicitedRepliesActOnNothing_data();
    void unsolicitedRepliesActOnNothing();
    void readBack();
    void writtenValuesReadBackTheSame_data();
    void writtenValuesReadBackTheSame();
    void badFieldSendsNothing();
    void keyFailureStillSendsTheFrame();

    void noMarksBeforeADump();
    void compareMarksTheDifferingFields();
    void marksAfterAWrite_data();
    void marksAfterAWrite();
    void boardValuesLastUntilThePortOpensAgain();

private:
    TRecordingPrompt& Rec() { return **prompt_; }
    void Fill(const QStringList& texts, int mode);
    QStringList Texts() const;
    // Indices of the fields the panel marks as differing from the board.
    QList<int> Marked() const;
    // Compares with the board, which answers with the worked dump.
    bool Compare();
    // Reads the parameters, answers with the worked dump and waits until it
    // has reached the panel (whose High distance must not be 5000 before):
    // every reply sent before it has then been handled. What the console
    // wrote besides the read request is left in received_.
    bool Settle();

    std::unique_ptr<TTempHive> hive_;
    std::unique_ptr<TPromptGuard> prompt_;
    TKeyFailuresToPrompt keyFailures_;
    std::unique_ptr<TPtyBoard> board_;
    std::unique_ptr<TComPort> port_;
    std::unique_ptr<TSetPanel> panel_;
    std::unique_ptr<TParameterTransfer> transfer_;
    std::unique_ptr<TReplyDispatcher> dispatcher_;
    // The dispatcher's receive buffer, zeroed in each init().
    TRxBuffer rx_{};
    QStringList messages_;
    QStringList failures_;
    QByteArray received_; // what the console wrote, as Settle() found it
};

void TestTransferPty::init()
{
    hive_ = std::make_unique<TTempHive>();
    QVERIFY(hive_->IsValid());
    prompt_ = std::make_unique<TPromptGuard>();
    board_ = std::make_unique<TPtyBoard>();
    port_ = std::make_unique<TComPort>();
    // Only the port name changes; the other settings keep their defaults.
    TComPortSettings s = port_->Settings();
    s.port = board_->Path();
    port_->SetSettings(s);
    port_->Open();
    QVERIFY(port_->Connected());
    panel_ = std::make_unique<TSetPanel>();
    messages_.clear();
    failures_.clear();
    transfer_ = std::make_unique<TParameterTransfer>(*panel_, *port_, PromptReports([this](const QString& t) { messages_ << t; }));
    rx_.fill(0);
    dispatcher_ = std::make_unique<TReplyDispatcher>(*port_, rx_);
    // The handlers reach the transfer by reference through t, so cleanup() releases the dispatcher
    // before the transfer.
    TParameterTransfer& t = *transfer_;
    dispatcher_->SetHandler(fcWriteRequest, [&t](std::uint8_t* rx) { t.HandleWriteRequestAck(rx); });
    dispatcher_->SetHandler(fcParameters, [&t](std::uint8_t* rx) { t.HandleParametersAck(rx); });
    dispatcher_->SetHandler(fcReadParameters, [&t](std::uint8_t* rx) { t.HandleParameterDump(rx); });
    dispatcher_->SetHandler(fcStoreFlash, [&t](std::uint8_t* rx) { t.HandleStoreFlashAck(rx); });
    dispatcher_->SetHandler(fcResetParameters, [&t](std::uint8_t* rx) { t.HandleResetAck(rx); });
    // Failures reported while a reply is handled are collected, so a test whose own checks pass
    // still fails in cleanup().
    connect(dispatcher_.get(), &TReplyDispatcher::HandlerFailed, this, [this](const QString& why) { failures_ << why; });
}

void TestTransferPty::cleanup()
{
    QCOMPARE(failures_, QStringList());
    // The dispatcher goes first because its handlers use the transfer; the port goes before the
    // board whose pty it holds open.
    dispatcher_.reset();
    transfer_.reset();
    panel_.reset();
    port_.reset();
    board_.reset();
    prompt_.reset();
    hive_.reset();
}

void TestTransferPty::Fill(const QStringList& texts, int mode)
{
    // Texts by field index, then mode index, with -1 for none.
    for (std::size_t i = 0; i < pfCount; ++i)
        panel_->Field(TParamField(i)).SetText(texts[qsizetype(i)]);
    panel_->Mode().SetItemIndex(mode);
}

QStringList TestTransferPty::Texts() const
{
    QStringList out;
    for (std::size_t i = 0; i < pfCount; ++i)
        out << panel_->Field(TParamField(i)).Text();
    return out;
}

QList<int> TestTransferPty::Marked() const
{
    QList<int> out;
    for (std::size_t i = 0; i < pfCount; ++i)
        if (panel_->IsMarked(TParamField(i)))
            out << int(i);
    return out;
}

bool TestTransferPty::Compare()
{
    // CompareWithBoard returns false when it sends nothing, as while a read is already awaited;
    // otherwise it sends the same read request as the Read button.
    if (!transfer_->CompareWithBoard())
        return false;
    if (!board_->WaitFor(Hex("CA 02 C8 7C")))
        return false;
    board_->Take();
    board_->Send(Hex(WorkedDump));
    // BoardKnown turns true once the dump is handled as a comparison; the panel's texts are left
    // as they were.
    return QTest::qWaitFor([this] { return panel_->BoardKnown(); }, 3000);
}

bool TestTransferPty::Settle()
{
    const QByteArray read = Hex("CA 02 C8 7C");
    transfer_->ReadVcmClick();
    if (!board_->WaitFor(read))
        return false;
    board_->Send(Hex(WorkedDump));
    // High distance 5000 is the first word of the worked dump, so its appearance shows the dump
    // was handled.
    const bool ok = QTest::qWaitFor([this] { return panel_->Field(pfHighLimit).Text() == "5000"; }, 3000);
    // What else the console wrote stays to be looked at.
    received_ = board_->Take();
    // Only the read request is cut out; a frame the console sent before it stays for the caller.
    received_.remove(received_.indexOf(read), read.size());
    return ok;
}

void TestTransferPty::buttonsWriteTheirCommands_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("WriteVcm") << 0 << Hex("AA 02 A8 7C");
    QTest::newRow("ReadVcm") << 1 << Hex("CA 02 C8 7C");
    QTest::newRow("SaveToFlash") << 2 << Hex("CB 02 C9 7C");
    QTest::newRow("RstVCM") << 3 << Hex("CC 02 CE 7C");
}

void TestTransferPty::buttonsWriteTheirCommands()
{
    QFETCH(int, button);
    QFETCH(QByteArray, bytes);
    // Indexed by the row's button column, in the order of the data rows.
    const std::function<void()> clicks[] = {
        [this] { transfer_->WriteVcmClick(); },
        [this] { transfer_->ReadVcmClick(); },
        [this] { transfer_->SaveToFlashClick(); },
        [this] { transfer_->RstVCMClick(); },
    };
    clicks[button]();
    QVERIFY(board_->WaitFor(bytes));
    QCOMPARE(board_->Take().toHex(' '), bytes.toHex(' '));
    QVERIFY(!QFile::exists(TTempHive::UserFile())); // a click stores nothing
}

void TestTransferPty::writeExchange()
{
    Fill(WorkedTexts, 2);
    transfer_->WriteVcmClick();
    QVERIFY(board_->WaitFor(Hex("AA 02 A8 7C")));
    board_->Take();

    // Accepting the write request (status 02) makes the console store the panel and send the
    // worked frame.
    board_->Send(Hex("AA 02 A8"));
    QVERIFY(board_->WaitFor(Hex(WorkedFrame)));
    QCOMPARE(board_->Take().toHex(' '), Hex(WorkedFrame).toHex(' '));
    for (std::size_t i = 0; i < pfCount; ++i)
        QCOMPARE(TTempHive::Value("Tarmisk", ParamFields()[i].storeName), WorkedTexts[qsizetype(i)]);
    // The mode is stored as its index, 2, not as the mode byte 03.
    QCOMPARE(TTempHive::Value("Tarmisk", "Mode"), "2");

    // AB ^ 02 = A9: the frame was taken, and the success text comes as a report, not a box.
    board_->Send(Hex("AB 02 A9"));
    QTRY_COMPARE(messages_, QStringList{TParameterTransfer::WrittenText});
    QVERIFY(Rec().boxes.isEmpty());
}

void TestTransferPty::replies_data()
{
    // Each reply answers the request its row opens: the write request, the
    // parameter frame (after the whole write exchange), the store or the
    // reset.
    QTest::addColumn<int>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<bool>("frameSent");
    // WriteClick and WriteExchange both press the write button; only WriteExchange goes on through
    // the accepted request and the frame before the row's reply.
    enum { WriteClick, WriteExchange, StoreClick, ResetClick };
    QTest::newRow("write request accepted") << int(WriteClick) << Hex("AA 02 A8") << "" << true;
    QTest::newRow("write request refused") << int(WriteClick) << Hex("AA 01 AB") << "Parameters write have failed !" << false;
    // Statuses other than 01 and 02 are silent.
    QTest::newRow("write request status 3") << int(WriteClick) << Hex("AA 03 A9") << "" << false;
    QTest::newRow("write request status 0") << int(WriteClick) << Hex("AA 00 AA") << "" << false;
    // AA ^ 02 is A8, so A9 fails the check and the reply does nothing.
    QTest::newRow("write request wrong check") << int(WriteClick) << Hex("AA 02 A9") << "" << false;
    QTest::newRow("values written") << int(WriteExchange) << Hex("AB 02 A9") << "Parameters have been written successfully !" << false;
    QTest::newRow("values not written") << int(WriteExchange) << Hex("AB 01 AA") << "Parameters have NOT been written successfully !" << false;
    QTest::newRow("values status 0") << int(WriteExchange) << Hex("AB 00 AB") << "" << false;
    QTest::newRow("values status 3") << int(WriteExchange) << Hex("AB 03 A8") << "" << false;
    QTest::newRow("values wrong check") << int(WriteExchange) << Hex("AB 02 AA") << "" << false;
    QTest::newRow("stored to flash") << int(StoreClick) << Hex("CB 02 C9") << "Parameters have been stored to flash !" << false;
    QTest::newRow("flash store failed") << int(StoreClick) << Hex("CB 01 CA") << "Parameters store have been failed !" << false;
    QTest::newRow("flash status 0") << int(StoreClick) << Hex("CB 00 CB") << "" << false;
    QTest::newRow("flash status 3") << int(StoreClick) << Hex("CB 03 C8") << "" << false;
    QTest::newRow("reset") << int(ResetClick) << Hex("CC 02 CE") << "All parameters have been reset !" << false;
    QTest::newRow("reset failed") << int(ResetClick) << Hex("CC 01 CD") << "Parameters have failed to reset !" << false;
    QTest::newRow("reset status 0") << int(ResetClick) << Hex("CC 00 CC") << "" << false;
    QTest::newRow("reset status 3") << int(ResetClick) << Hex("CC 03 CF") << "" << false;
    QTest::newRow("reset wrong check") << int(ResetClick) << Hex("CC 02 CF") << "" << false;
}

void TestTransferPty::replies()
{
    QFETCH(int, request);
    QFETCH(QByteArray, reply);
    QFETCH(QString, message);
    QFETCH(bool, frameSent);
    Fill(QStringList(pfCount, "0"), 2);
    const QByteArray zeroFrame = Hex("AB 00000000000000000000000000000000000000000000000000000000 03 A8 7C");
    const std::function<void()> clicks[] = {
        [this] { transfer_->WriteVcmClick(); },
        [this] { transfer_->WriteVcmClick(); },
        [this] { transfer_->SaveToFlashClick(); },
        [this] { transfer_->RstVCMClick(); },
    };
    clicks[request]();
    const bool exchanged = request == 1;
    // Waits for the request's first byte. For a click that is the reply's own code, but the
    // exchange row waits for the write request AA because its reply answers the frame.
    QVERIFY(board_->WaitFor(QByteArray(1, exchanged ? char(fcWriteRequest) : reply[0])));
    board_->Take();
    if (exchanged) {
        board_->Send(Hex("AA 02 A8"));
        QVERIFY(board_->WaitFor(zeroFrame));
        board_->Take();
    }
    board_->Send(reply);
    // Settle's read round trip shows the reply was handled, and leaves whatever else the console
    // wrote in received_.
    QVERIFY(Settle());
    QCOMPARE(messages_, message.isEmpty() ? QStringList() : QStringList{message});
    // Only an accepted write request brings the zero frame; mode 2 gives it mode byte 03 and check
    // A8.
    QCOMPARE(received_.toHex(' '), frameSent ? zeroFrame.toHex(' ') : QByteArray());
    QCOMPARE(QFile::exists(TTempHive::UserFile()), frameSent || exchanged); // stored only when sent
    QVERIFY(Rec().boxes.isEmpty());
}

void TestTransferPty::unsolicitedRepliesActOnNothing_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("write request accepted") << Hex("AA 02 A8");
    QTest::newRow("write request refused") << Hex("AA 01 AB");
    QTest::newRow("values written") << Hex("AB 02 A9");
    QTest::newRow("stored to flash") << Hex("CB 02 C9");
    QTest::newRow("reset") << Hex("CC 02 CE");
    QTest::newRow("dump") << Hex(WorkedDump);
}

void TestTransferPty::unsolicitedRepliesActOnNothing()
{
    // A board that answers what was never asked: nothing is sent, stored,
    // shown or changed.
    QFETCH(QByteArray, reply);
    Fill(QStringList(pfCount, "7"), 0);
    for (int i = 0; i < 3; ++i) {
        board_->Send(reply);
        QTest::qWait(60);
    }
    // The dispatcher's ledger counts each of the three replies as refused; QTRY waits for the
    // last.
    QTRY_COMPARE(dispatcher_->Ledger().Total().refused, 3u);
    QCOMPARE(board_->Take(), QByteArray());
    // Even the dump is not taken without a read request, so every field keeps 7.
    QCOMPARE(Texts(), QStringList(pfCount, "7"));
    QVERIFY(!QFile::exists(TTempHive::UserFile()));
    QVERIFY(messages_.isEmpty());
    QVERIFY(Rec().boxes.isEmpty());
}

void TestTransferPty::readBack()
{
    // Empty texts, so only the dump can make them match WorkedTexts.
    Fill(QStringList(pfCount, ""), 0);
    transfer_->ReadVcmClick();
    QVERIFY(board_->WaitFor(Hex("CA 02 C8 7C")));
    board_->Send(Hex(WorkedDump)); // with one more byte, never read
    QTRY_COMPARE(Texts(), WorkedTexts);
    QCOMPARE(panel_->Mode().ItemIndex(), 2);
    QVERIFY(!QFile::exists(TTempHive::UserFile())); // a read stores nothing
    QVERIFY(messages_.isEmpty());
}

void TestTransferPty::writtenValuesReadBackTheSame_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("Single") << 0;
    QTest::newRow("Repeat") << 1;
    QTest::newRow("Oscillation") << 2;
}

void TestTransferPty::writtenValuesReadBackTheSame()
{
    QFETCH(int, mode);
    QStringList texts = WorkedTexts;
    // The extremes: PWM down's signed minimum and the largest 16-bit word in Current Limit.
    texts[pfPwmDown] = "-32768";
    texts[pfCurrLimit] = "65535";
    Fill(texts, mode);
    transfer_->WriteVcmClick();
    QVERIFY(board_->WaitFor(Hex("AA 02 A8 7C")));
    board_->Take();
    board_->Send(Hex("AA 02 A8"));
    QVERIFY(board_->WaitFor(QByteArray(1, char(0xAB))));
    // Waits for all 32 frame bytes after the AB code.
    QTRY_COMPARE(board_->Received().size(), 32);
    // The board keeps what it was sent and echoes it, mode byte included.
    QByteArray dump = board_->Take();
    QCOMPARE(quint8(dump[29]), quint8(mode + 1));
    // Turns the sent frame into a dump: code CA and the check recomputed over bytes 0-29.
    dump[0] = char(0xCA);
    dump[30] = char(XorCheck(reinterpret_cast<const std::uint8_t*>(dump.constData()), 30));

    // The panel is zeroed and another mode chosen, so the mode check below shows the dump set it.
    Fill(QStringList(pfCount, "0"), mode == 0 ? 2 : 0);
    transfer_->ReadVcmClick();
    QVERIFY(board_->WaitFor(Hex("CA 02 C8 7C")));
    board_->Send(dump);
    QTRY_COMPARE(Texts(), texts);
    QCOMPARE(panel_->Mode().ItemIndex(), mode);
}

void TestTransferPty::badFieldSendsNothing()
{
    Fill(WorkedTexts, 1);
    // An empty High distance is refused once the write request is accepted: one message box, no
    // store file.
    panel_->Field(pfHighLimit).SetText("");
    transfer_->WriteVcmClick();
    QVERIFY(board_->WaitFor(Hex("AA 02 A8 7C")));
    board_->Take();
    board_->Send(Hex("AA 02 A8"));
    QTRY_COMPARE(Rec().Texts(), QStringList{"High distance: '' is not a valid integer value."});
    // The next thing on the line is the next command: no frame went before it.
    transfer_->ReadVcmClick();
    QVERIFY(board_->WaitFor(Hex("CA 02 C8 7C")));
    QCOMPARE(board_->Take().toHex(' '), Hex("CA 02 C8 7C").toHex(' '));
    QVERIFY(!QFile::exists(TTempHive::UserFile()));
    QVERIFY(messages_.isEmpty());
}

void TestTransferPty::keyFailureStillSendsTheFrame()
{
    QVERIFY(QDir().mkpath(TTempHive::UserFile())); // the store cannot open its key
    Fill(WorkedTexts, 2);
    transfer_->WriteVcmClick();
    QVERIFY(board_->WaitFor(Hex("AA 02 A8 7C")));
    board_->Send(Hex("AA 02 A8"));
    QVERIFY(board_->WaitFor(Hex(WorkedFrame)));
    // Unlike a failed value write, a key that cannot be opened is reported while the frame still
    // goes out.
    QCOMPARE(Rec().Texts(), QStringList{"Error opening/creating key : Tarmisk"});
}

void TestTransferPty::noMarksBeforeADump()
{
    Fill(WorkedTexts, 2);
    panel_->Field(pfTup).SetText("1");
    // A write request the board has not taken yet tells nothing either.
    transfer_->WriteVcmClick();
    QVERIFY(board_->WaitFor(Hex("AA 02 A8 7C")));
    QVERIFY(!panel_->BoardKnown());
    QCOMPARE(panel_->MarkCount(), 0);
    // With nothing known, the tooltip carries no Board line.
    QCOMPARE(panel_->Field(pfTup).toolTip(), "Move up time in miliseconds");
}

void TestTransferPty::compareMarksTheDifferingFields()
{
    QStringList texts = WorkedTexts;
    texts[pfHighLimit] = "5001";
    texts[pfLowLimit] = "01000"; // the board's number, written otherwise
    texts[pfPwmDown] = "-101";
    texts[pfCurrLimit] = "70000";
    Fill(texts, 0);
    QVERIFY(transfer_->CompareWithBoard());
    QVERIFY(board_->WaitFor(Hex("CA 02 C8 7C")));
    // While the dump is awaited a second comparison sends nothing.
    QVERIFY(transfer_->ReadInProgress());
    QVERIFY(!transfer_->CompareWithBoard());
    board_->Send(Hex(WorkedDump));
    QTRY_VERIFY(panel_->BoardKnown());
    QCOMPARE(board_->Take().toHex(' '), Hex("CA 02 C8 7C").toHex(' '));
    QVERIFY(!transfer_->ReadInProgress());

    // The fields keep what the operator typed; the differing ones are marked.
    QCOMPARE(Texts(), texts);
    // 01000 reads as 1000 and is not marked, while 5001, -101 and 70000 differ. The mode is marked
    // too: Single against the board's mode byte 03.
    QCOMPARE(Marked(), (QList<int>{pfHighLimit, pfPwmDown, pfCurrLimit}));
    QVERIFY(panel_->IsModeMarked());
    // A marked field's tooltip gets the board's value on a second line; its status tip stays
    // plain.
    QCOMPARE(panel_->Field(pfHighLimit).toolTip(), "High distance move limit settings in micrometers\nBoard: 5000");
    QCOMPARE(panel_->Field(pfPwmDown).toolTip(), "PWM lower limit\nBoard: -100");
    QCOMPARE(panel_->Field(pfCurrLimit).toolTip(), "Current limit in miliamperes\nBoard: 2000");
    QCOMPARE(panel_->Field(pfHighLimit).statusTip(), "High distance move limit settings in micrometers");
    QCOMPARE(panel_->Mode().toolTip(), "Select between VCM motor working modes\nBoard: Oscillation");

    // Typing the board's value back clears its mark.
    TAdvSpinEdit& high = panel_->Field(pfHighLimit);
    high.Editor()->selectAll();
    // Typing through the editor updates the marks at once.
    QTest::keyClicks(high.Editor(), "5000");
    QCOMPARE(Marked(), (QList<int>{pfPwmDown, pfCurrLimit}));

    // The Read button fills the panel with the board's values: all agree.
    transfer_->ReadVcmClick();
    QVERIFY(board_->WaitFor(Hex("CA 02 C8 7C")));
    board_->Send(Hex(WorkedDump));
    QTRY_COMPARE(Texts(), WorkedTexts);
    QCOMPARE(panel_->MarkCount(), 0);
    QVERIFY(messages_.isEmpty());
    QVERIFY(!QFile::exists(TTempHive::UserFile())); // a comparison stores nothing
}

void TestTransferPty::marksAfterAWrite_data()
{
    QTest::addColumn<QByteArray>("ack");
    QTest::addColumn<QList<int>>("marked");
    // The board holds the words it was sent: 70000 became 4464.
    QTest::newRow("taken") << Hex("AB 02 A9") << QList<int>{pfCurrLimit};
    // Refused: the board values stay at the compared dump, so both changed fields stay marked and
    // Current Limit's tooltip still shows 2000.
    QTest::newRow("refused") << Hex("AB 01 AA") << QList<int>{pfHighLimit, pfCurrLimit};
}

void TestTransferPty::marksAfterAWrite()
{
    QFETCH(QByteArray, ack);
    QFETCH(QList<int>, marked);
    Fill(WorkedTexts, 2);
    // Compare first, so the board values are known and equal the panel: no marks.
    QVERIFY(Compare());
    QCOMPARE(panel_->MarkCount(), 0);
    panel_->Field(pfHighLimit).SetText("6000");
    panel_->Field(pfCurrLimit).SetText("70000");
    QCOMPARE(Marked(), (QList<int>{pfHighLimit, pfCurrLimit}));

    transfer_->WriteVcmClick();
    QVERIFY(board_->WaitFor(Hex("AA 02 A8 7C")));
    board_->Take();
    board_->Send(Hex("AA 02 A8"));
    // The 32-byte frame arrives after the accepted request.
    QTRY_COMPARE(board_->Received().size(), 32);
    board_->Take();
    board_->Send(ack);
    // One report, written or not written, shows the ack was handled.
    QTRY_COMPARE(messages_.size(), 1);
    QCOMPARE(Marked(), marked);
    QCOMPARE(panel_->Field(pfCurrLimit).toolTip(),
             ack[1] == char(ackOk) ? "Current limit in miliamperes\nBoard: 4464" : "Current limit in miliamperes\nBoard: 2000");
    // The mode, unchanged at Oscillation, stays unmarked either way.
    QVERIFY(!panel_->IsModeMarked());
}

void TestTransferPty::boardValuesLastUntilThePortOpensAgain()
{
    Fill(WorkedTexts, 2);
    QVERIFY(Compare());
    panel_->Field(pfTidle).SetText("1");
    QCOMPARE(Marked(), QList<int>{pfTidle});
    // Closed or lost, the port leaves the last known values and their marks.
    port_->Close();
    QVERIFY(panel_->BoardKnown());
    QCOMPARE(Marked(), QList<int>{pfTidle});
    // Opened again it may lead to another board: nothing is known.
    port_->Open();
    QVERIFY(port_->Connected());
    QVERIFY(!panel_->BoardKnown());
    QCOMPARE(panel_->MarkCount(), 0);
    QCOMPARE(panel_->Field(pfTidle).toolTip(), "Idle time  in miliseconds");
    // Comparing again brings back the mark on T idle.
    QVERIFY(Compare());
    QCOMPARE(Marked(), QList<int>{pfTidle});
    transfer_->ForgetBoard(); // a new connect
    QCOMPARE(panel_->MarkCount(), 0);
}

QTEST_MAIN(TestTransferPty)
#include "tst_transferpty.moc"
