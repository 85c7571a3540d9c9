// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter panel: the fourteen parameter fields in two columns of seven,
// labels above them, and the mode group across the foot. It fills the client
// area of the captioned "Voice control motor  parameters" panel (341 x 651
// below the caption bar) on a silver face.
#pragma once

#include "parameterfields.h"

#include <QRect>
#include <QSize>
#include <QWidget>

#include <array>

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

QRect FieldRect(TParamField field);
QRect ModeRect();
} // namespace SetPanelLayout

class TSetPanel : public QWidget {
    Q_OBJECT
public:
    explicit TSetPanel(QWidget* parent = nullptr);

    TAdvSpinEdit& Field(TParamField field) const { return *fields_[field]; }
    TRadioGroup& Mode() const { return *mode_; }

    QSize sizeHint() const override { return SetPanelLayout::PanelSize; }

    // The fields and the mode group in their tab order.
    QList<QWidget*> TabOrder() const;

    static const QStringList& ModeItems(); // "Single", "Repeat", "Oscillation"

private:
    std::array<TAdvSpinEdit*, pfCount> fields_{};
    TRadioGroup* mode_;
};
