// SPDX-License-Identifier: GPL-3.0-or-later
// The integer spin field of the parameter panel: a line edit with two spin
// arrows and a label above its left edge.
//
//  - Typing enters digits only; with MinusToggle the "-" key adds or removes
//    a leading minus sign. Other typed characters are ignored.
//  - A paste (keyboard, context menu, middle button) goes in only when the
//    text it would give reads as a floating-point number. Drops are refused.
//  - The arrows, Up/Down and the wheel (while the field has the focus) step
//    by 1, Page Up/Down by 10, from 0 when the text is empty or not an
//    integer. A step saturates at the 32-bit limits.
//  - No range and no correction: SetText() and leaving the field never alter
//    the text.
#pragma once

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

class QToolButton;

// The field's text rules without a widget.
namespace SpinText {
// The text after a step of `delta` from the integer the text holds (0 when
// it holds none).
QString Stepped(const QString& text, int delta);
// The text with its leading minus sign added or removed.
QString ToggledMinus(const QString& text);
// The text a paste of `clip` over [selStart, selEnd) would give.
QString Pasted(const QString& text, int selStart, int selEnd, const QString& clip);
} // namespace SpinText

class TSpinLineEdit;

class TAdvSpinEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ Text WRITE SetText NOTIFY TextChanged)
    Q_PROPERTY(QString labelCaption READ LabelCaption WRITE SetLabelCaption)
    Q_PROPERTY(bool minusToggle READ MinusToggle WRITE SetMinusToggle)
    Q_PROPERTY(QColor textColor READ TextColor WRITE SetTextColor)
public:
    static constexpr int LabelGap = 1; // pixels between the label and the field

    explicit TAdvSpinEdit(QWidget* parent = nullptr);
    ~TAdvSpinEdit() override;

    QString Text() const;
    void SetText(const QString& text);

    QString LabelCaption() const;
    void SetLabelCaption(const QString& caption);
    QLabel* Label() const { return label_; }

    bool MinusToggle() const { return minusToggle_; }
    void SetMinusToggle(bool on) { minusToggle_ = on; }

    QColor TextColor() const { return textColor_; }
    void SetTextColor(const QColor& color);

    QLineEdit* Editor() const;

    // Places the field and its label at once.
    void SetBounds(const QRect& r);

    // One step of the spin arrows, the keys or the wheel.
    void StepBy(int delta);
    // A paste of `clip` over the selection (or at the cursor); false when
    // the result would not read as a number and nothing changed.
    bool PasteText(const QString& clip);
    // One typed character, as the keyboard enters it; false when ignored.
    bool TypeChar(QChar c);

    QSize sizeHint() const override;

signals:
    void TextChanged(const QString& text);

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    friend class TSpinLineEdit;
    void PlaceLabel();

    TSpinLineEdit* edit_;
    QToolButton* up_;
    QToolButton* down_;
    QPointer<QLabel> label_;
    QColor textColor_;
    bool minusToggle_ = false;
    int wheelRest_ = 0;
};

// The editor inside the field; it routes keys, pastes and drops to the field.
class TSpinLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TSpinLineEdit(TAdvSpinEdit& owner);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    TAdvSpinEdit& owner_;
};
