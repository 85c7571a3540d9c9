// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter panel: the fourteen parameter fields in two columns of seven,
// labels above them, and the mode group across the foot. It fills the client
// area of the captioned "Voice control motor  parameters" panel (341 x 651
// below the caption bar) on a silver face.
//
// The panel also keeps the board's values once they are known (a dump, a
// write the board took: TParameterTransfer tells it) and marks every field,
// and the mode group, that differs from them: a 2 px dark amber frame drawn
// around it on the panel's face, the field's own look untouched, and the
// board's value added to its tool tip ("Board: 1234") and accessible
// description. The status tip, which the status bar shows, stays the hint.
// A field agrees when its text is the board's, or reads as the same integer
// ("0100", "$64" for 100). Marks follow edits as they happen; there are none
// while the board's values are unknown.
#pragma once

#include "paramfile.h"
#include "parameterfields.h"

#include <QRect>
#include <QSize>
#include <QWidget>

#include <array>
#include <optional>

class TAdvSpinEdit;
class TRadioGroup;

// Where everything sits, apart from the widgets so it can be checked alone.
namespace SetPanelLayout {
inline constexpr QSize PanelSize{341, 651};
inline constexpr int FieldWidth = 130;
inline constexpr int FieldHeight = 24;
inline constexpr int LeftX = 24;
inline constexpr int RightX = 187;
inline constexpr int FirstFieldY = 44;
inline constexpr int RowPitch = 72;
inline constexpr int ModeTopGap = 40; // from the last field's foot to the group
inline constexpr int ModeHeight = 64;
inline constexpr QRgb Face = 0xC0C0C0; // silver
// The frame around a field that differs from the board: dark amber, over
// 3:1 against the silver face.
inline constexpr QRgb MarkColor = 0xA05000;
inline constexpr int MarkWidth = 2;

QRect FieldRect(TParamField field);
QRect ModeRect();
// The band the frame of a marked field or mode group covers, just outside it.
QRect MarkRect(const QRect& control);
} // namespace SetPanelLayout

class TSetPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool boardKnown READ BoardKnown NOTIFY MarksChanged)
    Q_PROPERTY(int markCount READ MarkCount NOTIFY MarksChanged)
public:
    explicit TSetPanel(QWidget* parent = nullptr);

    TAdvSpinEdit& Field(TParamField field) const { return *fields_[field]; }
    TRadioGroup& Mode() const { return *mode_; }

    QSize sizeHint() const override { return SetPanelLayout::PanelSize; }

    // The fields and the mode group in their tab order.
    QList<QWidget*> TabOrder() const;

    static const QStringList& ModeItems(); // "Single", "Repeat", "Oscillation"

    // The fields' texts and the selected mode, for a parameter file.
    TParameterSet CurrentSet() const;
    // Puts the set's texts into the fields as they are and selects its mode
    // (a mode of -1 leaves the selection): what a parameter dump does. Sends
    // nothing and stores nothing; the note is not the panel's.
    void ApplySet(const TParameterSet& set);

    // The values the board holds (mode -1: its mode is not known); the
    // marks follow at once.
    void SetBoardSet(const TParameterSet& board);
    // The board's values are no longer known: every mark goes.
    void ForgetBoardSet();
    bool BoardKnown() const { return board_.has_value(); }
    const std::optional<TParameterSet>& BoardSet() const { return board_; }

    bool IsMarked(TParamField field) const { return marked_[field]; }
    bool IsModeMarked() const { return modeMarked_; }
    int MarkCount() const;

    // Whether a field's text agrees with the board's: the same text, or the
    // same integer.
    static bool Agrees(const QString& panelText, const QString& boardText);
    // "Board: <value>", the line added to a marked control's tool tip.
    static QString BoardTip(const QString& value);

signals:
    // A mark came or went, or the board's values became known or unknown.
    void MarksChanged(int count);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    // Sets the marks from the texts and the board's values; true when one
    // changed.
    bool UpdateField(std::size_t field);
    bool UpdateMode();
    void MarksMayHaveChanged(bool changed);

    std::array<TAdvSpinEdit*, pfCount> fields_{};
    TRadioGroup* mode_;
    std::optional<TParameterSet> board_;
    std::array<bool, pfCount> marked_{};
    bool modeMarked_ = false;
};

// A parameter file into the panel, as ApplySet puts it: returns the error
// text, leaving the panel as it was, when the file is refused. The file's
// note goes to `note` when one is given.
QString LoadFileIntoPanel(TSetPanel& panel, const QString& path, QString* note = nullptr);
// The panel's texts and mode, with `note`, into a parameter file; returns
// the error text, or an empty text when written.
QString SavePanelToFile(const TSetPanel& panel, const QString& path, const QString& note = {});
