// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on the desktop: keys and Tab for the tool bar, what a
// screen reader is told of each control, the Mode selection's tab stop, and
// the parameter fields' own colours under a dark theme.
#include "advspinedit.h"
#include "mainform.h"
#include "parameterfields.h"
#include "radiogroup.h"
#include "recordingprompt.h"
#include "setpanel.h"
#include "vrLineMeter.h"
#include "vrarrow.h"
#include "vrdigitgroup.h"
#include "vrthermometer.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include <cmath>

namespace {

QString Accessible(QWidget* w, QAccessible::Text t)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(t) : QStringLiteral("<none>");
}

// Relative luminance in sRGB: each channel is made linear, then weighted 0.2126, 0.7152 and
// 0.0722. White gives 1.0 and black gives 0.
double Luminance(const QColor& c)
{
    const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

// The contrast ratio puts the lighter colour on top, so the order of the arguments does not
// matter. It runs from 1 up to (1 + 0.05) / (0 + 0.05) = 21 for white on black.
double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Light text on dark backgrounds for the window, base and button roles. It is set application-wide
// to stand for a dark desktop theme.
QPalette DarkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    return p;
}

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void toolTipsTellTheKeys_data();
    void toolTipsTellTheKeys();
    void toolButtonsTakeTab();
    void controlsAreNamed_data();
    void controlsAreNamed();
    void valuesFollowAMeasurement();
    void modeSelectionTabsToTheSelectedItem();
    void fieldsKeepTheirColoursUnderADarkTheme();
};

// Test mode points QStandardPaths at test-only folders, so the settings written by the windows do
// not reach the user's own.
void TestDesktop::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

// Before each test, saved tarmisk settings are removed from both config locations, so state a
// window stored in one test cannot shape the next.
void TestDesktop::init()
{
    for (auto loc : {QStandardPaths::GenericConfigLocation, QStandardPaths::AppConfigLocation})
        QDir(QStandardPaths::writableLocation(loc) + QStringLiteral("/tarmisk")).removeRecursively();
}

// Rows give the object name, the hint and the shortcut. The About hint ends in a space, which only
// the accessible name trims away.
void TestDesktop::toolTipsTellTheKeys_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("keys");
    QTest::newRow("Open") << "Open" << "Open log file" << "Ctrl+O";
    QTest::newRow("SaveAs") << "SaveAs" << "Save log file as" << "Ctrl+Shift+S";
    QTest::newRow("Save") << "Save" << "Save opened file" << "Ctrl+S";
    QTest::newRow("Print") << "Print" << "Print log file" << "Ctrl+P";
    QTest::newRow("Export") << "Export" << "Export log file to excel" << "Ctrl+E";
    QTest::newRow("Setup") << "Setup" << "Set network via USB" << "Ctrl+U";
    QTest::newRow("About") << "About" << "About " << "F1";
}

void TestDesktop::toolTipsTellTheKeys()
{
    QFETCH(QString, button);
    QFETCH(QString, hint);
    QFETCH(QString, keys);
    TPromptGuard prompt;
    TMainForm f;
    auto* b = f.findChild<QToolButton*>(button);
    QVERIFY(b);
    // The tooltip is the hint followed by the keys in parentheses, for example "Open log file
    // (Ctrl+O)".
    QCOMPARE(b->toolTip(), hint + QStringLiteral(" (") + keys + QLatin1Char(')'));
    QCOMPARE(b->statusTip(), hint); // the status bar shows the hint alone
    QCOMPARE(b->accessibleName(), hint.trimmed());

    // The keys press the button from anywhere in the window.
    f.show();
    // The window must be active before a shortcut sent to it can fire.
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    bool clicked = false;
    // The click itself would open a dialog or a file box: only count it.
    b->disconnect(SIGNAL(clicked(bool)));
    connect(b, &QToolButton::clicked, this, [&clicked] { clicked = true; });
    // The keys go to the window, not to the button, to show the shortcut works from anywhere in
    // it.
    QTest::keySequence(&f, QKeySequence(keys));
    QVERIFY(clicked);
}

void TestDesktop::toolButtonsTakeTab()
{
    TPromptGuard prompt;
    TMainForm f;
    // The expected Tab order: the file buttons first, then Record and the parameter and view
    // buttons.
    const QList<QToolButton*> order = {f.Open, f.SaveAs, f.Save, f.Print, f.Export, f.Setup, f.About,
                                       f.Record, f.ParamOpen, f.ParamSave, f.Compare, f.Monitor};
    for (QToolButton* b : order)
        QVERIFY2(b->focusPolicy() & Qt::TabFocus, qPrintable(b->objectName()));
    // Each button's next focus widget must be the one after it in the list, so Tab walks them in
    // this order.
    for (int i = 0; i + 1 < order.size(); ++i)
        QCOMPARE(order[i]->nextInFocusChain(), order[i + 1]);

    // The window opens with the focus below the tool bar, as it always did:
    // no tool button shows a focus frame at first.
    f.show();
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QVERIFY(QApplication::focusWidget());
    // At first the focus must sit on a widget that is not a direct child of the tool panel.
    QVERIFY(QApplication::focusWidget()->parentWidget() != f.ToolPanel);
    // The picture taken before focusing must match the one after setFocus and clearFocus, so focus
    // leaves no lasting frame on the button.
    const QImage unfocused = f.Open->grab().toImage();
    f.Open->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), f.Open);
    f.Open->clearFocus();
    QCOMPARE(f.Open->grab().toImage(), unfocused);
}

// Rows give the object name, the accessible name and the accessible value of a fresh window with
// no measurement yet.
void TestDesktop::controlsAreNamed_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::newRow("distance digits") << "Distance" << "Distance" << "0.00 mm";
    QTest::newRow("arrow") << "Direction" << "Shows movement direction" << "up";
    QTest::newRow("thermometer") << "ThermoMeter" << "Thermometer" << QStringLiteral("100 \u00B0C");
    QTest::newRow("ammeter") << "AmperMeter" << "Ampere Meter" << "100 A";
    QTest::newRow("temperature read-out") << "DigTempMeter" << "Temperature" << "0";
    QTest::newRow("current read-out") << "DigAmeter" << "Current" << "0,0";
    QTest::newRow("Open") << "Open" << "Open log file" << "";
    QTest::newRow("Record") << "Record" << "Record the measurements to a file (Ctrl+R)" << "";
}

void TestDesktop::controlsAreNamed()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, value);
    TPromptGuard prompt;
    TMainForm f;
    auto* w = f.findChild<QWidget*>(control);
    QVERIFY(w);
    QCOMPARE(Accessible(w, QAccessible::Name), name);
    QCOMPARE(Accessible(w, QAccessible::Value), value);
}

void TestDesktop::valuesFollowAMeasurement()
{
    TPromptGuard prompt;
    TMainForm f;
    // Emitting the signal directly feeds the window without a port. Distance 16520 must read
    // "16.52 mm", direction 2 "down", and current 2500 "2.5 A".
    TMeasurementSample s;
    s.distance = 16520;
    s.direction = 2;
    s.temperature = 41;
    s.current = 2500;
    emit f.MeasurementAccepted(s);
    QCOMPARE(Accessible(f.Distance, QAccessible::Value), QStringLiteral("16.52 mm"));
    QCOMPARE(Accessible(f.Direction, QAccessible::Value), QStringLiteral("down"));
    QCOMPARE(Accessible(f.ThermoMeter, QAccessible::Value), QStringLiteral("41 \u00B0C"));
    QCOMPARE(Accessible(f.AmperMeter, QAccessible::Value), QStringLiteral("2.5 A"));
    QCOMPARE(Accessible(f.DigTempMeter, QAccessible::Value), QStringLiteral("41"));

    // Every parameter field is named by its label; its value is its text.
    for (std::size_t i = 0; i < pfCount; ++i) {
        TAdvSpinEdit& field = f.SetPanel->Field(TParamField(i));
        const QString label = QString::fromLatin1(ParamFields()[i].label).trimmed();
        QCOMPARE(Accessible(&field, QAccessible::Name), label);
        QCOMPARE(Accessible(field.Editor(), QAccessible::Name), label);
        QCOMPARE(Accessible(field.Editor(), QAccessible::Value), field.Editor()->text());
    }
}

void TestDesktop::modeSelectionTabsToTheSelectedItem()
{
    TPromptGuard prompt;
    TMainForm f;
    TRadioGroup& mode = f.SetPanel->Mode();
    QCOMPARE(Accessible(&mode, QAccessible::Name), QStringLiteral("Mode selection"));
    // Item 1 is selected so that entering the group at the selected item can be told apart from
    // entering at the first.
    mode.SetItemIndex(1);
    f.show();
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));

    // The field before the group in the tab order: Tab from it enters the
    // group at the selected item, not at the first.
    QWidget* before = mode.Button(0)->previousInFocusChain();
    // Walks back from the first button to the nearest visible widget that takes Tab, skipping
    // labels and hidden widgets.
    while (!(before->focusPolicy() & Qt::TabFocus) || !before->isVisible())
        before = before->previousInFocusChain();
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), mode.Button(1));

    // The arrow keys move the selection (the items lie side by side).
    QTest::keyClick(mode.Button(1), Qt::Key_Right);
    QCOMPARE(mode.ItemIndex(), 2);
    QCOMPARE(QApplication::focusWidget(), mode.Button(2));
    QTest::keyClick(mode.Button(2), Qt::Key_Left);
    QCOMPARE(mode.ItemIndex(), 1);

    // Tab leaves the group for the field after it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The focus must leave the group entirely, not move on to a later item of it.
    QVERIFY(QApplication::focusWidget() != mode.Button(2));
    QVERIFY(QApplication::focusWidget()->parentWidget() != &mode);
}

void TestDesktop::fieldsKeepTheirColoursUnderADarkTheme()
{
    // The palette is saved here and put back at the end, so later tests start from the original
    // theme.
    const QPalette saved = QApplication::palette();
    TPromptGuard prompt;
    std::vector<double> light;
    {
        TMainForm f;
        for (std::size_t i = 0; i < pfCount; ++i) {
            const QPalette p = f.SetPanel->Field(TParamField(i)).Editor()->palette();
            light.push_back(Contrast(p.color(QPalette::Text), p.color(QPalette::Base)));
        }
    }
    // A new window is built only after the dark palette is set, so its fields take their colours
    // from the start under it.
    QApplication::setPalette(DarkPalette());
    {
        TMainForm f;
        for (std::size_t i = 0; i < pfCount; ++i) {
            QLineEdit* edit = f.SetPanel->Field(TParamField(i)).Editor();
            const QPalette p = edit->palette();
            const double contrast = Contrast(p.color(QPalette::Text), p.color(QPalette::Base));
            // The field is drawn in its own colours, as under a light theme.
            QCOMPARE(p.color(QPalette::Base), QColor(Qt::white));
            QCOMPARE(p.color(QPalette::Text), QColor(ParamFields()[i].color));
            // Each field's contrast must match its light-theme value to within 1e-9.
            QVERIFY2(std::abs(contrast - light[i]) < 1e-9, qPrintable(edit->objectName()));
        }
        // A blue field, the most common, reads well.
        const QPalette p = f.SetPanel->Field(TParamField(0)).Editor()->palette();
        const double contrast = Contrast(p.color(QPalette::Text), p.color(QPalette::Base));
        // The contrast of field 0 is only reported, not checked against a threshold.
        qInfo("field %s: contrast %.2f:1", ParamFields()[0].objectName, contrast);
    }
    QApplication::setPalette(saved);
}

// Creates a full QApplication, which the widgets and the palette calls need.
QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
