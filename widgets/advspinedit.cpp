// SPDX-License-Identifier: GPL-3.0-or-later
#include "advspinedit.h"

#include "strtoint.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <limits>

namespace {

// Width of the arrow column at the right edge; the editor keeps this much right text margin so the
// text never runs under the arrows.
constexpr int ArrowWidth = 15;

// Only leading and trailing CR and LF go: "12\n" becomes "12", while "1\n2" keeps its break and
// then fails the number test.
QString WithoutLineBreaks(QString clip)
{
    const auto isBreak = [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); };
    while (!clip.isEmpty() && isBreak(clip.back()))
        clip.chop(1);
    while (!clip.isEmpty() && isBreak(clip.front()))
        clip.remove(0, 1);
    return clip;
}

} // namespace

QString SpinText::Stepped(const QString& text, int delta)
{
    // Text that holds no integer steps from 0, so "abc" with +1 gives "1". The sum is made in 64
    // bits before clamping, so 2147483640 with a Page Up of 10 gives 2147483647 rather than
    // wrapping.
    const std::int64_t from = TryStrToInt(text).value_or(0);
    const std::int64_t to = std::clamp<std::int64_t>(from + delta, std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max());
    return QString::number(to);
}

QString SpinText::ToggledMinus(const QString& text)
{
    // Only the first character is looked at: "-5" gives "5", "5" gives "-5" and "" gives "-".
    return text.startsWith(QLatin1Char('-')) ? text.mid(1) : QLatin1Char('-') + text;
}

QString SpinText::Pasted(const QString& text, int selStart, int selEnd, const QString& clip)
{
    // For "1234" with [1, 3) selected and clip "9" this gives "194".
    return text.left(selStart) + clip + text.mid(selEnd);
}

// ---- TSpinLineEdit ----------------------------------------------------------

TSpinLineEdit::TSpinLineEdit(TAdvSpinEdit& owner)
    : QLineEdit(&owner)
    , owner_(owner)
{
    // A drop would put text in without the paste test.
    setAcceptDrops(false);
}

void TSpinLineEdit::keyPressEvent(QKeyEvent* e)
{
    // The paste shortcut is taken before QLineEdit sees it so it goes through the number test; a
    // refused paste is still accepted, so nothing is inserted.
    if (e->matches(QKeySequence::Paste)) {
        owner_.PasteText(QGuiApplication::clipboard()->text());
        e->accept();
        return;
    }
    switch (e->key()) {
    case Qt::Key_Up: owner_.StepBy(1); e->accept(); return;
    case Qt::Key_Down: owner_.StepBy(-1); e->accept(); return;
    case Qt::Key_PageUp: owner_.StepBy(10); e->accept(); return;
    case Qt::Key_PageDown: owner_.StepBy(-10); e->accept(); return;
    default: break;
    }
    // Printable text goes to TypeChar character by character and the event is accepted even for
    // characters it ignores, so letters never reach QLineEdit; keys without printable text
    // (Backspace, cursor movement, shortcuts) fall through to it.
    const QString typed = e->text();
    if (!typed.isEmpty() && typed.front().isPrint()) {
        for (const QChar c : typed)
            owner_.TypeChar(c);
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e); // editing, selection, copy, cut, undo
}

void TSpinLineEdit::inputMethodEvent(QInputMethodEvent* e)
{
    // Input-method commits pass the same filter as typed keys; events with only preedit text go to
    // QLineEdit.
    if (!e->commitString().isEmpty()) {
        for (const QChar c : e->commitString())
            owner_.TypeChar(c);
        e->accept();
        return;
    }
    QLineEdit::inputMethodEvent(e);
}

// The field's own context menu: the usual editing actions, with a paste that
// passes the same test as a typed one.
void TSpinLineEdit::contextMenuEvent(QContextMenuEvent* e)
{
    // The menu deletes itself when closed and popup() does not block. The Paste action is enabled
    // by the clipboard at opening, but reads the clipboard again when triggered.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto add = [&](const char* name, const QString& text, QKeySequence::StandardKey key, bool enabled,
                         auto&& slot) {
        QAction* a = menu->addAction(text + QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText));
        a->setObjectName(QLatin1String(name));
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, slot);
    };
    const bool selected = hasSelectedText();
    const QString clip = QGuiApplication::clipboard()->text();
    add("edit-undo", tr("&Undo"), QKeySequence::Undo, isUndoAvailable(), [this] { undo(); });
    add("edit-redo", tr("&Redo"), QKeySequence::Redo, isRedoAvailable(), [this] { redo(); });
    menu->addSeparator();
    add("edit-cut", tr("Cu&t"), QKeySequence::Cut, selected, [this] { cut(); });
    add("edit-copy", tr("&Copy"), QKeySequence::Copy, selected, [this] { copy(); });
    add("edit-paste", tr("&Paste"), QKeySequence::Paste, !clip.isEmpty(),
        [this] { owner_.PasteText(QGuiApplication::clipboard()->text()); });
    add("edit-delete", tr("Delete"), QKeySequence::Delete, selected, [this] { del(); });
    menu->addSeparator();
    add("select-all", tr("Select All"), QKeySequence::SelectAll, !text().isEmpty(), [this] { selectAll(); });
    menu->popup(e->globalPos());
    e->accept();
}

// Forwarded so the focus check and the step accumulation of the field apply to the editor's wheel
// too.
void TSpinLineEdit::wheelEvent(QWheelEvent* e)
{
    owner_.wheelEvent(e);
}

void TSpinLineEdit::mouseReleaseEvent(QMouseEvent* e)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A middle-button release pastes the selection clipboard where the platform has one, through
    // the same number test; elsewhere it is an ordinary release.
    if (e->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        owner_.PasteText(clipboard->text(QClipboard::Selection));
        e->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(e);
}

// ---- TAdvSpinEdit -----------------------------------------------------------

TAdvSpinEdit::TAdvSpinEdit(QWidget* parent)
    : QWidget(parent)
    , edit_(new TSpinLineEdit(*this))
    , up_(new QToolButton(this))
    , down_(new QToolButton(this))
    , label_(new QLabel(parent))
{
    // Focus given to the spin field lands in the editor; the arrows take no focus, so clicking one
    // keeps the caret in the field, and auto-repeat steps for as long as an arrow is held.
    setFocusProxy(edit_);
    setFocusPolicy(Qt::StrongFocus);
    edit_->setTextMargins(0, 0, ArrowWidth, 0);
    for (QToolButton* b : {up_, down_}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        b->setAutoRaise(false);
        b->setCursor(Qt::ArrowCursor);
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    connect(up_, &QToolButton::clicked, this, [this] {
        edit_->setFocus();
        StepBy(1);
    });
    connect(down_, &QToolButton::clicked, this, [this] {
        edit_->setFocus();
        StepBy(-1);
    });
    connect(edit_, &QLineEdit::textChanged, this, &TAdvSpinEdit::TextChanged);
    // The label belongs to the field's parent, not to the field, so it can sit above the field
    // outside its rectangle; its mnemonic focuses the field, and without a parent it stays hidden.
    label_->setBuddy(this);
    label_->setVisible(parent != nullptr);
    resize(sizeHint());
}

TAdvSpinEdit::~TAdvSpinEdit()
{
    // The label is a child of the parent, so it would outlive the field; it goes with it here. If
    // the parent already deleted it, the guarded pointer is null and nothing is deleted.
    delete label_.data();
}

QString TAdvSpinEdit::Text() const
{
    return edit_->text();
}

void TAdvSpinEdit::SetText(const QString& text)
{
    if (text == edit_->text())
        return;
    edit_->setText(text);
}

QString TAdvSpinEdit::LabelCaption() const
{
    return label_ ? label_->text() : QString();
}

void TAdvSpinEdit::SetLabelCaption(const QString& caption)
{
    if (!label_ || caption == label_->text())
        return;
    label_->setText(caption);
    PlaceLabel();
}

void TAdvSpinEdit::SetTextColor(const QColor& color)
{
    if (color == textColor_)
        return;
    textColor_ = color;
    QPalette p = edit_->palette();
    p.setColor(QPalette::Text, color);
    edit_->setPalette(p);
}

QLineEdit* TAdvSpinEdit::Editor() const
{
    return edit_;
}

void TAdvSpinEdit::SetBounds(const QRect& r)
{
    setGeometry(r);
    PlaceLabel();
}

void TAdvSpinEdit::StepBy(int delta)
{
    SetText(SpinText::Stepped(Text(), delta));
}

bool TAdvSpinEdit::PasteText(const QString& clip)
{
    const QString c = WithoutLineBreaks(clip);
    // The range replaced is the selection, or an empty range at the cursor; insert() below
    // replaces the same range.
    int start = edit_->cursorPosition();
    int end = start;
    if (edit_->hasSelectedText()) {
        start = edit_->selectionStart();
        end = start + int(edit_->selectedText().size());
    }
    // The whole resulting text is tested, so a paste may bring in a decimal point or sign that
    // typing refuses, e.g. "1.5" into an empty field.
    if (!IsFloatText(SpinText::Pasted(Text(), start, end, c)))
        return false;
    edit_->insert(c);
    return true;
}

bool TAdvSpinEdit::TypeChar(QChar c)
{
    // Digits go in at the cursor, replacing any selection, with no check of the resulting text.
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
        edit_->insert(QString(c));
        return true;
    }
    if (c == QLatin1Char('-') && minusToggle_) {
        const QString before = Text();
        const int cursor = edit_->cursorPosition();
        const QString after = SpinText::ToggledMinus(before);
        edit_->setText(after);
        // The cursor shifts by the change in length so it stays by the same digit: "12" with the
        // cursor at 1 becomes "-12" with it at 2; removing the sign with the cursor at 0 keeps it
        // at 0.
        edit_->setCursorPosition(std::max(0, cursor + int(after.size() - before.size())));
        return true;
    }
    // '.', '+', other characters, and '-' without MinusToggle are ignored.
    return false;
}

QSize TAdvSpinEdit::sizeHint() const
{
    return {121, std::max(21, edit_->sizeHint().height())};
}

bool TAdvSpinEdit::event(QEvent* e)
{
    switch (e->type()) {
    // The label follows the field to a new parent, is placed again, and is visible only when there
    // is a parent and the field is not explicitly hidden; the cases below keep its visibility and
    // enabled state with the field's.
    case QEvent::ParentChange:
        if (label_) {
            label_->setParent(parentWidget());
            PlaceLabel();
            label_->setVisible(parentWidget() && !isHidden());
        }
        break;
    case QEvent::ShowToParent:
        if (label_ && parentWidget())
            label_->show();
        break;
    case QEvent::HideToParent:
        if (label_)
            label_->hide();
        break;
    case QEvent::EnabledChange:
        if (label_)
            label_->setEnabled(isEnabled());
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

void TAdvSpinEdit::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    edit_->setGeometry(rect());
    // A two-pixel border stays free top and bottom; the down arrow takes the odd pixel: at height
    // 21, inner is 17, the up arrow 8 pixels at y 2, the down arrow 9 at y 10.
    const int inner = height() - 4;
    const int upHeight = inner / 2;
    const int x = width() - ArrowWidth - 2;
    up_->setGeometry(x, 2, ArrowWidth, upHeight);
    down_->setGeometry(x, 2 + upHeight, ArrowWidth, inner - upHeight);
    PlaceLabel();
}

void TAdvSpinEdit::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    PlaceLabel();
}

void TAdvSpinEdit::wheelEvent(QWheelEvent* e)
{
    // Only the field being edited follows the wheel; over any other field the
    // wheel is not a change of a motor parameter.
    if (!edit_->hasFocus()) {
        // Ignored so the wheel reaches the parent, e.g. a scroll area.
        e->ignore();
        return;
    }
    // High-resolution wheels send parts of a step; the rest is kept until a whole step of 120 is
    // reached. Three deltas of 40 give one step; -130 gives one step down and keeps -10.
    wheelRest_ += e->angleDelta().y();
    const int steps = wheelRest_ / QWheelEvent::DefaultDeltasPerStep;
    wheelRest_ -= steps * QWheelEvent::DefaultDeltasPerStep;
    if (steps != 0)
        StepBy(steps);
    e->accept();
}

void TAdvSpinEdit::PlaceLabel()
{
    if (!label_)
        return;
    label_->adjustSize();
    // Both the geometry and the label are in the parent's coordinates; the label sits LabelGap
    // pixels above the field's left edge.
    const QRect r = geometry(); // up to date even while move events are pending
    label_->move(r.x(), r.y() - label_->height() - LabelGap);
}
