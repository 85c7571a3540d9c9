// SPDX-License-Identifier: GPL-3.0-or-later
#include "setpanel.h"

#include "advspinedit.h"
#include "radiogroup.h"
#include "strtoint.h"

#include <QPainter>
#include <QRadioButton>

#include <algorithm>

// Fields 0 to 6 fill the left column and 7 to 13 the right one, row by row. For example, pfTidle
// (2) lies in the left column at row 2, and pfPidP (8) lies in the right column at row 1, with its
// top at FirstFieldY + RowPitch.
QRect SetPanelLayout::FieldRect(TParamField field)
{
    const int column = field < 7 ? 0 : 1;
    const int row = int(field) % 7;
    return {column == 0 ? LeftX : RightX, FirstFieldY + row * RowPitch, FieldWidth, FieldHeight};
}

// Sits under the seventh row of fields (row 6) and spans from the left column's left edge to the
// right column's right edge.
QRect SetPanelLayout::ModeRect()
{
    const int top = FirstFieldY + 6 * RowPitch + FieldHeight + ModeTopGap;
    return {LeftX, top, RightX + FieldWidth - LeftX, ModeHeight};
}

// Grows the control by MarkWidth on every side. The band between the two rects is where paintEvent
// draws a mark, and it is the area that UpdateField and UpdateMode repaint.
QRect SetPanelLayout::MarkRect(const QRect& control)
{
    return control.adjusted(-MarkWidth, -MarkWidth, MarkWidth, MarkWidth);
}

// The index of a name is TParameterSet::mode, and parameter files store the mode by these texts,
// so a renamed item makes files holding the old name fail to load.
const QStringList& TSetPanel::ModeItems()
{
    static const QStringList items = {QStringLiteral("Single"), QStringLiteral("Repeat"),
                                      QStringLiteral("Oscillation")};
    return items;
}

TSetPanel::TSetPanel(QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(SetPanelLayout::Face));
    setPalette(p);

    // Built in TParamField order, so fields_[i], ParamFields()[i] and TParameterSet::texts[i] all
    // name the same field.
    for (std::size_t i = 0; i < pfCount; ++i) {
        const TParamFieldInfo& info = ParamFields()[i];
        auto* f = new TAdvSpinEdit(this);
        f->setObjectName(QString::fromLatin1(info.objectName));
        f->SetLabelCaption(QString::fromLatin1(info.label));
        f->setToolTip(QString::fromLatin1(info.hint));
        f->setStatusTip(QString::fromLatin1(info.hint));
        f->SetTextColor(QColor(info.color));
        // The panel's colours are its own, whatever the desktop's theme: the
        // field's text on white.
        QPalette fp = f->Editor()->palette();
        fp.setColor(QPalette::Base, Qt::white);
        f->Editor()->setPalette(fp);
        // A screen reader names the field by its label; the editor's text
        // is its value.
        f->setAccessibleName(QString::fromLatin1(info.label).trimmed());
        f->Editor()->setAccessibleName(QString::fromLatin1(info.label).trimmed());
        f->SetBounds(SetPanelLayout::FieldRect(TParamField(i)));
        fields_[i] = f;
        // A text change compares only that field with the board's set, and MarksChanged follows
        // only when its mark appears or goes.
        connect(f, &TAdvSpinEdit::TextChanged, this, [this, i] { MarksMayHaveChanged(UpdateField(i)); });
    }
    fields_[pfPwmDown]->SetMinusToggle(true);

    mode_ = new TRadioGroup(this);
    mode_->setObjectName(QStringLiteral("Mode"));
    mode_->setTitle(QStringLiteral("Mode selection"));
    mode_->setToolTip(QStringLiteral("Select between VCM motor working modes"));
    mode_->setStatusTip(QStringLiteral("Select between VCM motor working modes"));
    mode_->SetColumns(3);
    mode_->SetItems(ModeItems());
    mode_->setGeometry(SetPanelLayout::ModeRect());
    connect(mode_, &TRadioGroup::ItemIndexChanged, this, [this] { MarksMayHaveChanged(UpdateMode()); });

    const QList<QWidget*> order = TabOrder();
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    resize(SetPanelLayout::PanelSize);
}

QList<QWidget*> TSetPanel::TabOrder() const
{
    QList<QWidget*> order;
    // T up comes before T idle here, unlike the enum and the panel's columns; the mode's buttons
    // follow the fields.
    for (TParamField f : {pfHighLimit, pfLowLimit, pfTup, pfTidle, pfTstady, pfTupStd, pfTdown, pfTdownStd, pfPidP,
                          pfPidI, pfPidD, pfPwmUp, pfPwmDown, pfCurrLimit})
        order << fields_[f];
    for (int i = 0; i < mode_->Count(); ++i)
        order << mode_->Button(i);
    return order;
}

// The note and the date stay empty; SavePanelToFile adds the note.
TParameterSet TSetPanel::CurrentSet() const
{
    TParameterSet set;
    for (std::size_t i = 0; i < pfCount; ++i)
        set.texts[i] = fields_[i]->Text();
    set.mode = mode_->ItemIndex();
    return set;
}

void TSetPanel::ApplySet(const TParameterSet& set)
{
    for (std::size_t i = 0; i < pfCount; ++i)
        fields_[i]->SetText(set.texts[i]);
    // A mode of -1, as a file with a null mode gives, or any index out of range leaves the
    // selected mode as it is.
    if (set.mode >= 0 && set.mode < mode_->Count())
        mode_->SetItemIndex(set.mode);
}

void TSetPanel::SetBoardSet(const TParameterSet& board)
{
    // A board set equal in texts and mode changes nothing. The first one counts as a change, so
    // MarksChanged is emitted even when no field differs.
    const bool wasKnown = board_.has_value();
    if (wasKnown && board_->SameParameters(board))
        return;
    board_ = board;
    bool changed = !wasKnown;
    for (std::size_t i = 0; i < pfCount; ++i)
        changed = UpdateField(i) || changed;
    changed = UpdateMode() || changed;
    MarksMayHaveChanged(changed);
}

void TSetPanel::ForgetBoardSet()
{
    // Every mark goes, and MarksChanged(0) is emitted even when no mark was set.
    if (!board_)
        return;
    board_.reset();
    for (std::size_t i = 0; i < pfCount; ++i)
        UpdateField(i);
    UpdateMode();
    MarksMayHaveChanged(true);
}

int TSetPanel::MarkCount() const
{
    return int(std::count(marked_.begin(), marked_.end(), true)) + (modeMarked_ ? 1 : 0);
}

// Identical texts agree. Otherwise both must read as whole numbers through TryStrToInt with the
// same value, so a text that does not read agrees only with itself.
bool TSetPanel::Agrees(const QString& panelText, const QString& boardText)
{
    if (panelText == boardText)
        return true;
    const auto panel = TryStrToInt(panelText);
    const auto board = TryStrToInt(boardText);
    return panel && board && *panel == *board;
}

QString TSetPanel::BoardTip(const QString& value)
{
    return QStringLiteral("Board: %1").arg(value);
}

bool TSetPanel::UpdateField(std::size_t field)
{
    TAdvSpinEdit& f = *fields_[field];
    const bool marked = board_ && !Agrees(f.Text(), board_->texts[field]);
    // An unmarked field that stays unmarked needs nothing. A marked one that stays marked still
    // refreshes its tips, since the board's value may differ from the one last shown.
    if (marked == marked_[field] && !marked)
        return false;
    const bool changed = marked != marked_[field];
    marked_[field] = marked;
    // The tool tip gains the board's value; the status tip stays the hint.
    const QString hint = QString::fromLatin1(ParamFields()[field].hint);
    f.setToolTip(marked ? hint + QLatin1Char('\n') + BoardTip(board_->texts[field]) : hint);
    f.setAccessibleDescription(marked ? BoardTip(board_->texts[field]) : QString());
    if (changed)
        update(SetPanelLayout::MarkRect(f.geometry()));
    return changed;
}

bool TSetPanel::UpdateMode()
{
    const int boardMode = board_ ? board_->mode : -1;
    // A board without a mode, or with an index out of range, never marks the mode.
    const bool known = boardMode >= 0 && boardMode < mode_->Count();
    const bool marked = known && mode_->ItemIndex() != boardMode;
    if (marked == modeMarked_ && !marked)
        return false;
    const bool changed = marked != modeMarked_;
    modeMarked_ = marked;
    const QString hint = mode_->statusTip();
    const QString board = known ? ModeItems().value(boardMode) : QString();
    mode_->setToolTip(marked ? hint + QLatin1Char('\n') + BoardTip(board) : hint);
    mode_->setAccessibleDescription(marked ? BoardTip(board) : QString());
    if (changed)
        update(SetPanelLayout::MarkRect(mode_->geometry()));
    return changed;
}

void TSetPanel::MarksMayHaveChanged(bool changed)
{
    if (changed)
        emit MarksChanged(MarkCount());
}

void TSetPanel::paintEvent(QPaintEvent* e)
{
    QWidget::paintEvent(e);
    if (MarkCount() == 0)
        return;
    QPainter p(this);
    const QColor color(SetPanelLayout::MarkColor);
    // The frame lies in the band just outside the control, so the control's
    // face and text stay as they are.
    const auto frame = [&p, &color](const QRect& control) {
        const QRect outer = SetPanelLayout::MarkRect(control);
        const int w = SetPanelLayout::MarkWidth;
        p.fillRect(outer.left(), outer.top(), outer.width(), w, color);
        p.fillRect(outer.left(), outer.bottom() - w + 1, outer.width(), w, color);
        p.fillRect(outer.left(), outer.top() + w, w, outer.height() - 2 * w, color);
        p.fillRect(outer.right() - w + 1, outer.top() + w, w, outer.height() - 2 * w, color);
    };
    for (std::size_t i = 0; i < pfCount; ++i)
        if (marked_[i])
            frame(fields_[i]->geometry());
    if (modeMarked_)
        frame(mode_->geometry());
}

// On an error the panel is left unchanged and the error text is returned; note may be null.
QString LoadFileIntoPanel(TSetPanel& panel, const QString& path, QString* note)
{
    TParameterSet set;
    const QString error = LoadParameterFile(path, set);
    if (!error.isEmpty())
        return error;
    panel.ApplySet(set);
    if (note)
        *note = set.note;
    return {};
}

QString SavePanelToFile(const TSetPanel& panel, const QString& path, const QString& note)
{
    TParameterSet set = panel.CurrentSet();
    set.note = note;
    return SaveParameterFile(path, set);
}
