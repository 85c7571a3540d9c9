// SPDX-License-Identifier: GPL-3.0-or-later
// The parameters and the port settings across runs of the real main window:
// what a first start shows, what closing the window stores (the port never
// opened included), and what the next start shows after the parameters were
// written to a board over a real pseudo-terminal and then read back.
#include "advspinedit.h"
#include "codec.h"
#include "mainform.h"
#include "msgwindow.h"
#include "ptyboard.h"
#include "radiogroup.h"
#include "recordingprompt.h"
#include "setpanel.h"
#include "temphive.h"
#include "vrshadowbutton.h"

#include <QLabel>
#include <QtTest>

#include <memory>

namespace {

const QStringList WorkedTexts = {"5000", "1000", "200", "100", "300", "150", "300",
                                 "150",  "10",   "2",   "1",   "900", "-100", "2000"};
const char* WorkedFrameSingle =
    "AB 13 88 03 E8 00 C8 00 64 01 2C 00 96 01 2C 00 96 00 0A 00 02 00 01 03 84 FF 9C 07 D0 01 4C 7C";

QStringList Texts(const TMainForm& f)
{
    QStringList out;
    for (std::size_t i = 0; i < pfCount; ++i)
        out << f.SetPanel->Field(TParamField(i)).Text();
    return out;
}

} // namespace

class TestParamWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstStartAndClose();
    void writtenValuesAndChosenPortSurviveARestart();

private:
    std::unique_ptr<TTempHive> hive_;
    std::unique_ptr<TPromptGuard> prompt_;
};

void TestParamWindow::init()
{
    hive_ = std::make_unique<TTempHive>();
    QVERIFY(hive_->IsValid());
    prompt_ = std::make_unique<TPromptGuard>();
}

void TestParamWindow::cleanup()
{
    prompt_.reset();
    hive_.reset();
}

void TestParamWindow::firstStartAndClose()
{
    {
        TMainForm f;
        QCOMPARE(Texts(f), QStringList(pfCount, "0"));
        QCOMPARE(f.SetPanel->Mode().ItemIndex(), 2);
        QCOMPARE(f.ComPort1.Settings().port, QString());
        QVERIFY(!f.ComPort1.Connected());
        f.close();
    }
    // Closing stored the six port values although the port never opened.
    const QStringList names = {"Port", "BaudRate", "StopBits", "DataBits", "Parity", "FlowControl"};
    const QStringList texts = {"", "9600", "1", "8", "None", "None"};
    for (qsizetype i = 0; i < names.size(); ++i)
        QCOMPARE(TTempHive::Value("Comport\\ComPort1", names[i]), texts[i]);
    QVERIFY(!TTempHive::Exists("Comport\\ComPort1", "CustomBaudRate"));
    QCOMPARE((*prompt_)->Texts(), QStringList());
}

void TestParamWindow::writtenValuesAndChosenPortSurviveARestart()
{
    TPtyBoard board;
    TComPortSettings chosen;
    {
        TMainForm f;
        chosen = f.ComPort1.Settings();
        chosen.port = board.Path(); // as the setup dialog would set it
        chosen.baudRate = br19200;
        f.ComPort1.SetSettings(chosen);

        f.Connect->click();
        QVERIFY(board.WaitFor(Hex("AC 02 AE 7C")));
        board.Take();
        board.Send(Hex("AC 02 AE"));
        QTRY_VERIFY(f.WriteVcm->isEnabled());

        for (std::size_t i = 0; i < pfCount; ++i)
            f.SetPanel->Field(TParamField(i)).SetText(WorkedTexts[qsizetype(i)]);
        f.SetPanel->Mode().SetItemIndex(0);
        f.WriteVcm->click();
        QVERIFY(board.WaitFor(Hex("AA 02 A8 7C")));
        board.Take();
        board.Send(Hex("AA 02 A8"));
        QVERIFY(board.WaitFor(Hex(WorkedFrameSingle)));
        QCOMPARE(board.Take().toHex(' '), Hex(WorkedFrameSingle).toHex(' '));
        board.Send(Hex("AB 02 A9"));
        QTRY_COMPARE(f.MsgWindow()->Msg()->text(), "Parameters have been written successfully !");

        // Then the board's parameters are read: other values, another mode.
        f.ReadVcm->click();
        QVERIFY(board.WaitFor(Hex("CA 02 C8 7C")));
        TParameterValues values{};
        values.fill(7);
        TParameterFrame dump{};
        EncodeParameterDump(dump.data(), values, 2);
        board.Send(QByteArray(reinterpret_cast<const char*>(dump.data()), qsizetype(dump.size())));
        QTRY_COMPARE(Texts(f), QStringList(pfCount, "7"));
        QCOMPARE(f.SetPanel->Mode().ItemIndex(), 1);
        f.close();
    }
    TMainForm again;
    QCOMPARE(Texts(again), WorkedTexts); // the last write, not the read
    QCOMPARE(again.SetPanel->Mode().ItemIndex(), 0);
    QCOMPARE(again.ComPort1.Settings(), chosen);
    QVERIFY(!again.ComPort1.Connected());
    QCOMPARE((*prompt_)->Texts(), QStringList());
}

QTEST_MAIN(TestParamWindow)
#include "tst_paramwindow.moc"
