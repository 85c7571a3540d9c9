// SPDX-License-Identifier: GPL-3.0-or-later
// The serial port's setup dialog: what it shows, and what OK and Cancel do
// to the port.
#include "comport.h"
#include "comsetupdialog.h"
#include "ptyboard.h"
#include "recordingprompt.h"

#include <QComboBox>
#include <QTest>

// Each test runs ShowSetupDialog on a TComPort while the prompt guard's onExec hook acts as the
// user: it gets the dialog, changes its lists and returns the code the dialog ends with.
class TestSetupDialog : public QObject {
    Q_OBJECT
private slots:
    void setupDialogAppliesChoices();
    void setupDialogCancelChangesNothing();
    void setupDialogReopensOnPortChange();
};

void TestSetupDialog::setupDialogAppliesChoices()
{
    TPromptGuard prompt;
    TComPort port;
    QStringList seen;
    // The lambda reads the dialog before changing anything, so seen holds what the dialog shows
    // for a fresh port.
    prompt->onExec = [&seen](QDialog& d) {
        auto& dialog = static_cast<TComSetupDialog&>(d);
        seen << dialog.windowTitle() << dialog.BaudList()->currentText() << dialog.FlowList()->currentText()
             << QString::number(dialog.BaudList()->count()) << dialog.ParityList()->currentText();
        // setEditText is used rather than a choice from the list, so a typed path that no list
        // entry holds must still become the port.
        dialog.PortList()->setEditText(QStringLiteral("/dev/pts/typed"));
        dialog.BaudList()->setCurrentText(QStringLiteral("115200"));
        dialog.DataBitsList()->setCurrentText(QStringLiteral("7"));
        dialog.StopBitsList()->setCurrentText(QStringLiteral("1.5"));
        dialog.ParityList()->setCurrentText(QStringLiteral("Even"));
        dialog.FlowList()->setCurrentText(QStringLiteral("Hardware"));
        return int(QDialog::Accepted);
    };
    QVERIFY(ShowSetupDialog(port));
    // Title, baud, flow, the number of baud choices and parity, in the order the hook appended
    // them.
    QCOMPARE(seen, (QStringList{"Setup", "9600", "None", "16", "None"}));
    const TComPortSettings s = port.Settings();
    QCOMPARE(s.port, QStringLiteral("/dev/pts/typed"));
    QCOMPARE(s.baudRate, br115200);
    QCOMPARE(s.dataBits, dbSeven);
    QCOMPARE(s.stopBits, sbOne5StopBits);
    QCOMPARE(s.parity, prEven);
    QCOMPARE(s.FlowChoice(), fwHardware);
}

void TestSetupDialog::setupDialogCancelChangesNothing()
{
    TPromptGuard prompt;
    TComPort port;
    const TComPortSettings before = port.Settings();
    prompt->onExec = [](QDialog& d) {
        // The change is made in the dialog but the dialog is rejected, so none of it may reach the
        // port.
        static_cast<TComSetupDialog&>(d).BaudList()->setCurrentText(QStringLiteral("300"));
        return int(QDialog::Rejected);
    };
    // ShowSetupDialog answers false when the dialog is rejected.
    QVERIFY(!ShowSetupDialog(port));
    QVERIFY(port.Settings() == before);
}

void TestSetupDialog::setupDialogReopensOnPortChange()
{
    TPromptGuard prompt;
    TPtyBoard first, second;
    TComPort port;
    TComPortSettings s;
    s.port = first.Path();
    port.SetSettings(s);
    // The port is open on the first board before the dialog runs, so accepting a new path has to
    // close it and reopen it on the second.
    port.Open();
    const QString next = second.Path();
    prompt->onExec = [next](QDialog& d) {
        static_cast<TComSetupDialog&>(d).PortList()->setEditText(next);
        return int(QDialog::Accepted);
    };
    QVERIFY(ShowSetupDialog(port));
    QVERIFY(port.Connected());
    port.Write("\x01", 1);
    QVERIFY(second.WaitFor(QByteArray("\x01", 1)));
    // A byte written after the change must reach the second board only.
    QVERIFY(!first.Received().contains('\x01'));
}

QTEST_MAIN(TestSetupDialog)
#include "tst_setupdialog.moc"
