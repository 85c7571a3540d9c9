// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter panel: its fields, labels, hints, colours, layout and tab
// order, the mode group, the marks of fields that differ from the board, and
// the integer spin field's typing, paste and steps.
#include "advspinedit.h"
#include "paramfile.h"
#include "radiogroup.h"
#include "setpanel.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

// Checks TSetPanel with its TAdvSpinEdit fields and its TRadioGroup mode group. Each test builds
// its own panel; tests that need focus, clicks or popups show it and wait for the window first.
class TestSetPanel : public QObject {
    Q_OBJECT
private slots:
    void fields_data();
    void fields();
    void layoutIsTwoColumnsAndTheModeBelow();
    void rendersSilverWithColouredTexts();
    void modeGroup();
    void modeClamps_data();
    void modeClamps();
    void tabOrder();

    void boardMarks_data();
    void boardMarks();
    void markIsAFrameAroundTheControl();

    void typing_data();
    void typing();
    void paste_data();
    void paste();
    void pasteFromTheContextMenu();
    void dropsAreRefused();
    void steps_data();
    void steps();
    void arrowsAndWheel();
    void textIsNeverCorrected();
};

// One row per field: object name, label and hint exactly as shown (doubled and trailing blanks
// included), text colour by group, and column and row in the layout. tdownstd starts the right
// column, so each column holds seven fields.
void TestSetPanel::fields_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");

    const QColor green(0, 128, 0), fuchsia(255, 0, 255), purple(128, 0, 128), blue(0, 0, 255), red(255, 0, 0);
    QTest::newRow("HighLimit") << "HighLimit" << "High distance" << "High distance move limit settings in micrometers" << green << 0 << 0;
    QTest::newRow("LowLimit") << "LowLimit" << "Low distance " << "Low distance move  limit settings in micrometers" << green << 0 << 1;
    QTest::newRow("Tidle") << "Tidle" << "T idle" << "Idle time  in miliseconds" << fuchsia << 0 << 2;
    QTest::newRow("Tstady") << "Tstady" << "T Stady" << "Stady time  in miliseconds" << fuchsia << 0 << 3;
    QTest::newRow("Tup") << "Tup" << "T up" << "Move up time in miliseconds" << fuchsia << 0 << 4;
    QTest::newRow("TupStd") << "TupStd" << "T up stady" << "Stady time at up position in miliseconds" << fuchsia << 0 << 5;
    QTest::newRow("Tdown") << "Tdown" << "T down " << "Move down time in miliseconds" << fuchsia << 0 << 6;
    QTest::newRow("tdownstd") << "tdownstd" << "T down stady" << "Stady time at down position in miliseconds" << fuchsia << 1 << 0;
    QTest::newRow("PidP") << "PidP" << "PID - P" << "Proportional value" << purple << 1 << 1;
    QTest::newRow("PidI") << "PidI" << "PID - I" << "Integral value" << purple << 1 << 2;
    QTest::newRow("PidD") << "PidD" << "PID - D" << "Derivative value" << purple << 1 << 3;
    QTest::newRow("PwmUp") << "PwmUp" << "PWM up" << "PWM upper limit" << blue << 1 << 4;
    QTest::newRow("PwmDown") << "PwmDown" << "PWM down" << "PWM lower limit" << blue << 1 << 5;
    QTest::newRow("CurrLimit") << "CurrLimit" << "Current  Limit" << "Current limit in miliamperes" << red << 1 << 6;
}

// The position comes from the layout constants: x from the column, and y = FirstFieldY + row *
// RowPitch. For example, PidD in column 1, row 3 must sit at RightX, three pitches below
// FirstFieldY.
void TestSetPanel::fields()
{
    QFETCH(QString, name);
    QFETCH(QString, label);
    QFETCH(QString, hint);
    QFETCH(QColor, color);
    QFETCH(int, column);
    QFETCH(int, row);

    TSetPanel panel;
    auto* f = panel.findChild<TAdvSpinEdit*>(name);
    QVERIFY(f);
    QCOMPARE(f->LabelCaption(), label);
    QCOMPARE(f->Label()->text(), label);
    QCOMPARE(f->toolTip(), hint);
    QCOMPARE(f->statusTip(), hint);
    QCOMPARE(f->TextColor(), color);
    QCOMPARE(f->Editor()->palette().color(QPalette::Text), color);
    // Only PwmDown has the minus toggle that the typing rows use.
    QCOMPARE(f->MinusToggle(), name == "PwmDown");
    QCOMPARE(f->Text(), QString()); // empty until loaded

    const QRect r = f->geometry();
    QCOMPARE(r.x(), column == 0 ? SetPanelLayout::LeftX : SetPanelLayout::RightX);
    QCOMPARE(r.y(), SetPanelLayout::FirstFieldY + row * SetPanelLayout::RowPitch);
    QCOMPARE(r.size(), QSize(SetPanelLayout::FieldWidth, SetPanelLayout::FieldHeight));
    // The label sits above the field's left edge, within the panel.
    const QRect l = f->Label()->geometry();
    QCOMPARE(f->Label()->parentWidget(), &panel);
    QCOMPARE(l.x(), r.x());
    // One row past the label's bottom, plus LabelGap, must equal the field's top, so the gap
    // between them is exactly LabelGap pixels.
    QCOMPARE(l.bottom() + 1 + TAdvSpinEdit::LabelGap, r.y());
    QVERIFY(l.top() >= 0);
    QVERIFY(l.width() <= SetPanelLayout::FieldWidth);
}

// Checks the layout functions without any widget. Every field lies inside the panel and no two
// overlap. The mode box lies below all fields and spans exactly their width. The left margin
// equals the width minus one minus the right edge. A real panel must then match these sizes.
void TestSetPanel::layoutIsTwoColumnsAndTheModeBelow()
{
    using namespace SetPanelLayout;
    const QRect panel(QPoint(0, 0), PanelSize);
    QRect all;
    for (std::size_t i = 0; i < pfCount; ++i) {
        const QRect r = FieldRect(TParamField(i));
        QVERIFY(panel.contains(r));
        for (std::size_t j = i + 1; j < pfCount; ++j)
            QVERIFY(!r.intersects(FieldRect(TParamField(j))));
        all |= r;
    }
    const QRect mode = ModeRect();
    QVERIFY(panel.contains(mode));
    QVERIFY(mode.top() > all.bottom());
    QCOMPARE(mode.left(), all.left());
    QCOMPARE(mode.right(), all.right());
    // Equal margins left and right.
    QCOMPARE(all.left(), PanelSize.width() - 1 - all.right());

    TSetPanel p;
    QCOMPARE(p.size(), PanelSize);
    QCOMPARE(p.Mode().geometry(), mode);
}

// Grabs the panel into an image without showing it. The corner and the point (170, 640) give the
// silver face, 192 each. count tallies matching pixels in a field rect shrunk by 2 on three sides
// and 20 on the right. The "88888" texts must give more than ten pixels of their field's colour,
// while the empty Tidle field shows only white.
void TestSetPanel::rendersSilverWithColouredTexts()
{
    TSetPanel panel;
    panel.Field(pfHighLimit).SetText("88888");
    panel.Field(pfCurrLimit).SetText("88888");
    const QImage image = panel.grab().toImage();
    QCOMPARE(image.size(), SetPanelLayout::PanelSize);
    QCOMPARE(image.pixelColor(2, 2), QColor(192, 192, 192));
    QCOMPARE(image.pixelColor(170, 640), QColor(192, 192, 192));
    const auto count = [&](TParamField f, auto&& match) {
        int n = 0;
        const QRect r = SetPanelLayout::FieldRect(f).adjusted(2, 2, -20, -2);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += match(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    };
    // The field face is white; its text is drawn in the field's colour.
    const QRect face = SetPanelLayout::FieldRect(pfTidle);
    QCOMPARE(image.pixelColor(face.right() - 30, face.center().y()), QColor(Qt::white));
    QVERIFY(count(pfHighLimit, [](QColor c) { return c.green() > 100 && c.red() < 60 && c.blue() < 60; }) > 10);
    QVERIFY(count(pfCurrLimit, [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }) > 10);
    QCOMPARE(count(pfTidle, [](QColor c) { return c != QColor(Qt::white); }), 0);
}

// The group starts with nothing selected (-1). A click selects a button and emits ItemIndexChanged
// once. Setting the same index again emits nothing.
void TestSetPanel::modeGroup()
{
    TSetPanel panel;
    auto* mode = panel.findChild<TRadioGroup*>("Mode");
    QVERIFY(mode);
    QCOMPARE(mode, &panel.Mode());
    QCOMPARE(mode->title(), "Mode selection");
    QCOMPARE(mode->toolTip(), "Select between VCM motor working modes");
    QCOMPARE(mode->statusTip(), "Select between VCM motor working modes");
    QCOMPARE(mode->Items(), (QStringList{"Single", "Repeat", "Oscillation"}));
    QCOMPARE(mode->Columns(), 3);
    QCOMPARE(mode->ItemIndex(), -1);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // Three columns: one row, left to right.
    QCOMPARE(mode->Button(0)->y(), mode->Button(1)->y());
    QCOMPARE(mode->Button(1)->y(), mode->Button(2)->y());
    QVERIFY(mode->Button(0)->x() < mode->Button(1)->x());
    QVERIFY(mode->Button(1)->x() < mode->Button(2)->x());
    QVERIFY(mode->Button(2)->geometry().right() < mode->width());

    QSignalSpy spy(mode, &TRadioGroup::ItemIndexChanged);
    QTest::mouseClick(mode->Button(1), Qt::LeftButton);
    QCOMPARE(mode->ItemIndex(), 1);
    QCOMPARE(spy.count(), 1);
    mode->SetItemIndex(1);
    QCOMPARE(spy.count(), 1);
}

// Marks compare values as numbers, not as texts. A leading zero, or the $ hexadecimal form of the
// same value ($1388 is 5000), sets no mark. An empty text and a fraction are marked. 70000 against
// 4464 is marked, although 70000 - 65536 = 4464, so values beyond 16 bits are not wrapped before
// comparing.
void TestSetPanel::boardMarks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("board");
    QTest::addColumn<bool>("marked");
    QTest::newRow("the same text") << "5000" << "5000" << false;
    QTest::newRow("the same number with a leading zero") << "05000" << "5000" << false;
    QTest::newRow("the same number in hexadecimal") << "$1388" << "5000" << false;
    QTest::newRow("another number") << "5001" << "5000" << true;
    QTest::newRow("empty") << "" << "0" << true;
    QTest::newRow("beyond 16 bits") << "70000" << "4464" << true;
    QTest::newRow("not an integer") << "1.5" << "1" << true;
}

void TestSetPanel::boardMarks()
{
    QFETCH(QString, text);
    QFETCH(QString, board);
    QFETCH(bool, marked);
    TSetPanel panel;
    TAdvSpinEdit& f = panel.Field(pfPidP);
    f.SetText(text);
    QVERIFY(!panel.BoardKnown());
    QCOMPARE(panel.MarkCount(), 0); // nothing is marked before the board is known

    // The board set is the panel's current set with one text changed, so only PidP can differ.
    // SetBoardSet emits MarksChanged once.
    TParameterSet set = panel.CurrentSet();
    set.texts[pfPidP] = board;
    QSignalSpy spy(&panel, &TSetPanel::MarksChanged);
    panel.SetBoardSet(set);
    QVERIFY(panel.BoardKnown());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(panel.IsMarked(pfPidP), marked);
    QCOMPARE(panel.MarkCount(), marked ? 1 : 0);
    // The board's value joins the tool tip; the status bar keeps the hint.
    QCOMPARE(f.toolTip(), marked ? "Proportional value\nBoard: " + board : QString("Proportional value"));
    QCOMPARE(f.statusTip(), "Proportional value");
    QCOMPARE(f.accessibleDescription(), marked ? "Board: " + board : QString());

    // Edits move the mark as they happen: typing the board's value back
    // clears it, another value sets it.
    f.Editor()->setFocus();
    f.Editor()->selectAll();
    QTest::keyClicks(f.Editor(), board);
    QCOMPARE(f.Text(), board);
    QVERIFY(!panel.IsMarked(pfPidP));
    QCOMPARE(f.toolTip(), "Proportional value");
    QTest::keyClicks(f.Editor(), "9");
    QVERIFY(panel.IsMarked(pfPidP));
    QCOMPARE(f.toolTip(), "Proportional value\nBoard: " + board);

    // The mode too.
    QVERIFY(!panel.IsModeMarked()); // nothing selected, nothing known on either side
    // Board mode 1 against a panel with nothing selected is a mark. The tool tip names the board's
    // choice by its item text.
    set.mode = 1;
    panel.SetBoardSet(set);
    QVERIFY(panel.IsModeMarked());
    QCOMPARE(panel.Mode().toolTip(), "Select between VCM motor working modes\nBoard: Repeat");
    QCOMPARE(panel.Mode().statusTip(), "Select between VCM motor working modes");
    QTest::mouseClick(panel.Mode().Button(1), Qt::LeftButton);
    QVERIFY(!panel.IsModeMarked());

    // Forgotten: every mark goes.
    panel.ForgetBoardSet();
    QVERIFY(!panel.BoardKnown());
    QCOMPARE(panel.MarkCount(), 0);
    QCOMPARE(f.toolTip(), "Proportional value");
}

// ApplySet first puts the board's values into the controls, so setting the same values as the
// board set marks nothing, and the grab must equal the earlier one. Changing Tdown and the mode
// then marks both. MarkRect gives the frame band around a control, drawn in MarkColor; the pixel
// diagonally outside the band stays silver.
void TestSetPanel::markIsAFrameAroundTheControl()
{
    TSetPanel panel;
    TParameterSet board;
    board.texts.fill("1");
    board.mode = 0;
    panel.ApplySet(board);
    const QImage clean = panel.grab().toImage();
    panel.SetBoardSet(board);
    QCOMPARE(panel.grab().toImage(), clean); // all agree: nothing drawn

    panel.Field(pfTdown).SetText("2");
    panel.Mode().SetItemIndex(2);
    const QImage marked = panel.grab().toImage();
    const QColor amber(SetPanelLayout::MarkColor);
    const QColor silver(SetPanelLayout::Face);
    for (const QRect control : {SetPanelLayout::FieldRect(pfTdown), SetPanelLayout::ModeRect()}) {
        const QRect band = SetPanelLayout::MarkRect(control);
        // Both pixels across the band, on every side.
        for (const QPoint p : {band.topLeft(), band.topLeft() + QPoint(1, 1), band.bottomRight(),
                               band.bottomRight() - QPoint(1, 1), QPoint(band.left(), band.center().y()),
                               QPoint(band.right() - 1, band.center().y()), QPoint(band.center().x(), band.bottom() - 1)})
            QCOMPARE(marked.pixelColor(p), amber);
        QCOMPARE(marked.pixelColor(band.topLeft() - QPoint(1, 1)), silver);
    }
    // Inside the field all is as before but the text itself: the face stays
    // white and the text keeps its colour.
    const QRect face = SetPanelLayout::FieldRect(pfTdown);
    QCOMPARE(marked.pixelColor(face.right() - 30, face.center().y()), QColor(Qt::white));
    // An unmarked field has no frame.
    const QRect other = SetPanelLayout::MarkRect(SetPanelLayout::FieldRect(pfTup));
    QCOMPARE(marked.pixelColor(other.left(), other.center().y()), silver);
}

// Indexes past the last item select the last item, and any negative index clears the selection.
// For example, 7 gives 2 and -5 gives -1.
void TestSetPanel::modeClamps_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("selected");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("2") << 2 << 2;
    QTest::newRow("3 becomes the last") << 3 << 2;
    QTest::newRow("7 becomes the last") << 7 << 2;
    QTest::newRow("-1 selects nothing") << -1 << -1;
    QTest::newRow("-5 selects nothing") << -5 << -1;
}

// Starting from index 1 makes every row a change. Counting checked buttons shows one checked
// button, or none after a negative index.
void TestSetPanel::modeClamps()
{
    QFETCH(int, index);
    QFETCH(int, selected);
    TSetPanel panel;
    panel.Mode().SetItemIndex(1);
    panel.Mode().SetItemIndex(index);
    QCOMPARE(panel.Mode().ItemIndex(), selected);
    int checked = 0;
    for (int i = 0; i < 3; ++i)
        checked += panel.Mode().Button(i)->isChecked() ? 1 : 0;
    QCOMPARE(checked, selected < 0 ? 0 : 1);
}

// Tab moves through the fields in this order. Tup comes before Tidle even though it sits lower in
// the layout (row 4 against row 2). The focus sits in a field's inner editor, so the name is taken
// from its parent; for a radio button, the name of its group is used.
void TestSetPanel::tabOrder()
{
    TSetPanel panel;
    panel.Mode().SetItemIndex(0);
    panel.show();
    panel.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    panel.Field(pfHighLimit).setFocus();
    QTRY_VERIFY(panel.Field(pfHighLimit).Editor()->hasFocus());

    const QStringList expected = {"HighLimit", "LowLimit", "Tup", "Tidle", "Tstady", "TupStd", "Tdown", "tdownstd",
                                  "PidP", "PidI", "PidD", "PwmUp", "PwmDown", "CurrLimit", "Mode"};
    QStringList seen;
    for (int i = 0; i < expected.size(); ++i) {
        QWidget* w = QApplication::focusWidget();
        QVERIFY(w);
        if (auto* field = qobject_cast<TAdvSpinEdit*>(w->parentWidget()))
            seen << field->objectName();
        else if (qobject_cast<QRadioButton*>(w))
            seen << w->parentWidget()->objectName();
        else
            seen << w->metaObject()->className();
        QTest::keyClick(w, Qt::Key_Tab);
    }
    QCOMPARE(seen, expected);
}

// Typing accepts digits only; any other character is dropped. Minus is ignored except in PwmDown,
// where it toggles a leading sign wherever the cursor is. For example, "1" followed by "2-3" gives
// "12", then "-12", then "-123".
void TestSetPanel::typing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("result");
    QTest::newRow("digits") << "HighLimit" << "" << "1205" << "1205";
    QTest::newRow("letters and signs are ignored") << "HighLimit" << "" << "1a+.,e 2$x" << "12";
    QTest::newRow("minus is ignored elsewhere") << "Tidle" << "5" << "-" << "5";
    QTest::newRow("minus adds a sign in PWM down") << "PwmDown" << "12" << "-" << "-12";
    QTest::newRow("minus again removes it") << "PwmDown" << "12" << "--" << "12";
    QTest::newRow("minus on an empty PWM down") << "PwmDown" << "" << "-4" << "-4";
    QTest::newRow("minus keeps the digits typed after it") << "PwmDown" << "1" << "2-3" << "-123";
}

void TestSetPanel::typing()
{
    QFETCH(QString, field);
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QString, result);
    TSetPanel panel;
    auto* f = panel.findChild<TAdvSpinEdit*>(field);
    f->SetText(start);
    // Moving the cursor to the end makes the keys append to the start text.
    f->Editor()->end(false);
    QTest::keyClicks(f->Editor(), keys);
    QCOMPARE(f->Text(), result);
}

// Paste allows more than typing: a fraction, an exponent, a leading minus in a field without the
// toggle, and a trailing line break, which is dropped. A refused paste (letters, a second point,
// the $ form, a lone sign) leaves the text as it was. Pasting "9" over characters 1 and 2 of
// "1234" gives "194".
void TestSetPanel::paste_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("selStart"); // -1: no selection, cursor at the end
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QString>("result");
    QTest::newRow("a fraction") << "" << -1 << 0 << "1.5" << "1.5";
    QTest::newRow("an exponent") << "2" << -1 << 0 << "e3" << "2e3";
    QTest::newRow("a negative number") << "" << -1 << 0 << "-7" << "-7";
    QTest::newRow("trailing line break dropped") << "" << -1 << 0 << "40\n" << "40";
    QTest::newRow("over the selection") << "1234" << 1 << 2 << "9" << "194";
    QTest::newRow("letters refused") << "12" << -1 << 0 << "abc" << "12";
    QTest::newRow("a second point refused") << "1.5" << -1 << 0 << ".5" << "1.5";
    QTest::newRow("hex refused") << "" << -1 << 0 << "$10" << "";
    QTest::newRow("a lone sign refused") << "" << -1 << 0 << "-" << "";
}

void TestSetPanel::paste()
{
    QFETCH(QString, start);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, clip);
    QFETCH(QString, result);
    TSetPanel panel;
    TAdvSpinEdit& f = panel.Field(pfPidP);
    f.SetText(start);
    if (selStart >= 0)
        f.Editor()->setSelection(selStart, selLength);
    else
        f.Editor()->end(false);
    QGuiApplication::clipboard()->setText(clip);
    QTest::keyClick(f.Editor(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.Text(), result);
}

void TestSetPanel::pasteFromTheContextMenu()
{
    TSetPanel panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    TAdvSpinEdit& f = panel.Field(pfPidI);
    f.SetText("3");
    f.Editor()->end(false);
    // The context menu's paste goes through the same filter: "x" is refused, and "0" is appended
    // to give "30".
    for (const auto& [clip, result] : {std::pair<QString, QString>{"x", "3"}, {"0", "30"}}) {
        QGuiApplication::clipboard()->setText(clip);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), f.Editor()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(f.Editor(), &event);
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        QAction* pasteAction = menu->findChild<QAction*>("edit-paste");
        QVERIFY(pasteAction);
        pasteAction->trigger();
        // Closing the menu stops the next round's QTRY_VERIFY from finding this popup instead of
        // the new one.
        menu->close();
        QCOMPARE(f.Text(), result);
    }
}

void TestSetPanel::dropsAreRefused()
{
    TSetPanel panel;
    // Drops are switched off on the field's inner editor itself.
    QVERIFY(!panel.Field(pfTup).Editor()->acceptDrops());
}

// Arrow keys step by 1 and page keys by 10, applied to the text read as a 32-bit integer. Empty,
// fractional or letter text counts as 0, and "$10" reads as 16. 70000 is kept past 16 bits.
// Results stop at the int range: 2147483640 + 10 gives 2147483647. Page down goes below zero even
// in this field, where typing refuses a minus.
void TestSetPanel::steps_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("result");
    QTest::newRow("up") << "5" << int(Qt::Key_Up) << "6";
    QTest::newRow("down") << "5" << int(Qt::Key_Down) << "4";
    QTest::newRow("page up") << "5" << int(Qt::Key_PageUp) << "15";
    QTest::newRow("page down") << "5" << int(Qt::Key_PageDown) << "-5";
    QTest::newRow("empty starts from 0") << "" << int(Qt::Key_Up) << "1";
    QTest::newRow("a fraction starts from 0") << "1.5" << int(Qt::Key_PageUp) << "10";
    QTest::newRow("letters start from 0") << "abc" << int(Qt::Key_Down) << "-1";
    QTest::newRow("hex is an integer") << "$10" << int(Qt::Key_Up) << "17";
    QTest::newRow("beyond 16 bits") << "70000" << int(Qt::Key_Up) << "70001";
    QTest::newRow("stops at the 32-bit top") << "2147483640" << int(Qt::Key_PageUp) << "2147483647";
    QTest::newRow("stops at the 32-bit bottom") << "-2147483647" << int(Qt::Key_PageDown) << "-2147483648";
}

void TestSetPanel::steps()
{
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(QString, result);
    TSetPanel panel;
    TAdvSpinEdit& f = panel.Field(pfTupStd);
    f.SetText(start);
    QTest::keyClick(f.Editor(), Qt::Key(key));
    QCOMPARE(f.Text(), result);
}

// The two arrow buttons step by one without taking focus, yet leave the focus in the editor. The
// wheel counts notches of 120 delta units and adds up partial ones, so two half notches of 60 make
// one step. Only the focused field reacts to the wheel.
void TestSetPanel::arrowsAndWheel()
{
    TSetPanel panel;
    panel.show();
    panel.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    TAdvSpinEdit& f = panel.Field(pfPwmUp);
    f.SetText("10");
    const QList<QToolButton*> arrows = f.findChildren<QToolButton*>();
    QCOMPARE(arrows.size(), 2);
    // The arrows are told apart by their arrow type, so the order findChildren returns does not
    // matter.
    QToolButton* up = arrows[0]->arrowType() == Qt::UpArrow ? arrows[0] : arrows[1];
    QToolButton* down = up == arrows[0] ? arrows[1] : arrows[0];
    QCOMPARE(up->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(f.Text(), "11");
    QTest::mouseClick(down, Qt::LeftButton);
    QTest::mouseClick(down, Qt::LeftButton);
    QCOMPARE(f.Text(), "9");
    QTRY_VERIFY(f.Editor()->hasFocus()); // an arrow click puts the focus in the field

    const auto wheel = [&](QWidget* target, int delta) {
        const QPoint at(5, 5);
        QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
    };
    wheel(f.Editor(), 120);
    QCOMPARE(f.Text(), "10");
    wheel(f.Editor(), -240);
    QCOMPARE(f.Text(), "8");
    wheel(f.Editor(), 60); // half a notch does nothing yet
    QCOMPARE(f.Text(), "8");
    wheel(f.Editor(), 60);
    QCOMPARE(f.Text(), "9");

    // Over a field without the focus the wheel changes nothing.
    TAdvSpinEdit& other = panel.Field(pfPwmDown);
    other.SetText("5");
    wheel(other.Editor(), 120);
    QCOMPARE(other.Text(), "5");
}

// SetText takes any text unchanged: a fraction, an empty text, a number too big for 32 bits, a
// leading blank, or letters. Moving the focus away and back does not rewrite it.
void TestSetPanel::textIsNeverCorrected()
{
    TSetPanel panel;
    panel.show();
    panel.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    TAdvSpinEdit& f = panel.Field(pfLowLimit);
    f.setFocus();
    QTRY_VERIFY(f.Editor()->hasFocus());
    for (const QString& text : {QString("1.5"), QString(), QString("99999999999"), QString(" 12"), QString("abc")}) {
        f.SetText(text); // loaded texts go in as they are
        panel.Field(pfTidle).setFocus();
        QTRY_VERIFY(panel.Field(pfTidle).Editor()->hasFocus());
        QCOMPARE(f.Text(), text);
        f.setFocus();
        QTRY_VERIFY(f.Editor()->hasFocus());
    }
}

QTEST_MAIN(TestSetPanel)
#include "tst_setpanel.moc"
