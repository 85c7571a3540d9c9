// SPDX-License-Identifier: GPL-3.0-or-later
#include "parameterfields.h"

namespace {
// Written without an alpha byte; QColor built from a QRgb ignores the alpha and makes the colour
// opaque, which is how the panel uses these values.
constexpr QRgb Green = 0x008000;
constexpr QRgb Fuchsia = 0xFF00FF;
constexpr QRgb Purple = 0x800080;
constexpr QRgb Blue = 0x0000FF;
constexpr QRgb Red = 0xFF0000;
} // namespace

// Indexed by TParamField, so the rows must stay in the enum's order. The storeName column gives
// the keys of parameter files, and the labels keep their stray blanks, such as "Low distance ".
const std::array<TParamFieldInfo, pfCount>& ParamFields()
{
    static const std::array<TParamFieldInfo, pfCount> fields = {{
        {"HighLimit", "High distance", "High distance move limit settings in micrometers", "High distance limit", Green},
        {"LowLimit", "Low distance ", "Low distance move  limit settings in micrometers", "Low distance limit", Green},
        {"Tidle", "T idle", "Idle time  in miliseconds", "T idle", Fuchsia},
        {"Tstady", "T Stady", "Stady time  in miliseconds", "T stady", Fuchsia},
        {"Tup", "T up", "Move up time in miliseconds", "T up", Fuchsia},
        {"TupStd", "T up stady", "Stady time at up position in miliseconds", "T up stady", Fuchsia},
        {"Tdown", "T down ", "Move down time in miliseconds", "T down", Fuchsia},
        {"tdownstd", "T down stady", "Stady time at down position in miliseconds", "T down stady", Fuchsia},
        {"PidP", "PID - P", "Proportional value", "PID P", Purple},
        {"PidI", "PID - I", "Integral value", "PID I", Purple},
        {"PidD", "PID - D", "Derivative value", "PID D", Purple},
        {"PwmUp", "PWM up", "PWM upper limit", "PWM up", Blue},
        {"PwmDown", "PWM down", "PWM lower limit", "PWM down", Blue},
        {"CurrLimit", "Current  Limit", "Current limit in miliamperes", "Current limit", Red},
    }};
    return fields;
}

// Holds the enum's order except that pfPwmDown comes before pfPwmUp; each of the fourteen fields
// appears exactly once.
const std::array<TParamField, pfCount>& LoadOrder()
{
    static const std::array<TParamField, pfCount> order = {
        pfHighLimit, pfLowLimit, pfTidle, pfTstady, pfTup, pfTupStd, pfTdown,
        pfTdownStd, pfPidP, pfPidI, pfPidD, pfPwmDown, pfPwmUp, pfCurrLimit,
    };
    return order;
}

// Example: the label "Low distance " gives "Low distance", while "Current  Limit" keeps its inner
// double blank, since trimmed only cuts the ends.
QString TrimmedLabel(TParamField field)
{
    return QString::fromLatin1(ParamFields()[field].label).trimmed();
}
