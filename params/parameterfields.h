// SPDX-License-Identifier: GPL-3.0-or-later
// The fourteen numeric motor parameters: their fields, labels, hints, store
// value names and text colours, in frame order (which is also the panel's
// order: the left column first, then the right one).
#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <cstddef>

enum TParamField : std::size_t {
    pfHighLimit, pfLowLimit, pfTidle, pfTstady, pfTup, pfTupStd, pfTdown,
    pfTdownStd, pfPidP, pfPidI, pfPidD, pfPwmUp, pfPwmDown, pfCurrLimit,
    pfCount
};

struct TParamFieldInfo {
    const char* objectName; // the field's name
    const char* label;      // its caption, odd spacing included
    const char* hint;
    const char* storeName;  // value name in the settings store
    QRgb color;             // text colour
};

const std::array<TParamFieldInfo, pfCount>& ParamFields();

// The order in which the start-up load reads the values (PWM down before
// PWM up).
const std::array<TParamField, pfCount>& LoadOrder();

// The label without the blanks around it, for messages.
QString TrimmedLabel(TParamField field);
