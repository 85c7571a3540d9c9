// SPDX-License-Identifier: GPL-3.0-or-later
// The board's parameter set as it keeps it in RAM and in flash: the fourteen
// words of the parameter frame and the mode byte exactly as written.
#pragma once

#include "codec.h"

#include <array>

enum TParameterIndex : std::size_t {
    piHighLimit,
    piLowLimit,
    piTidle,
    piTstady,
    piTup,
    piTupStd,
    piTdown,
    piTdownStd,
    piPidP,
    piPidI,
    piPidD,
    piPwmUp,
    piPwmDown,
    piCurrLimit,
};

// Mode bytes as the console writes them.
inline constexpr std::uint8_t ModeSingle = 1;
inline constexpr std::uint8_t ModeRepeat = 2;
inline constexpr std::uint8_t ModeOscillation = 3;

// Names of the parameters in frame order, as the flash file keys them.
inline constexpr std::array<const char*, ParameterCount> ParameterNames = {
    "HighLimit", "LowLimit", "Tidle", "Tstady", "Tup", "TupStd", "Tdown",
    "tdownstd", "PidP", "PidI", "PidD", "PwmUp", "PwmDown", "CurrLimit"};

// What a board fresh from the factory holds: a pleasant demo, the bar
// swinging between 2 and 20 mm in 1.5 s each way.
inline TParameterDump FactoryParameters()
{
    TParameterDump p;
    p.values = {20000, 2000, 1000, 500, 1500, 800, 1500, 800, 10, 2, 1, 900, -100, 2000};
    p.mode = ModeOscillation;
    return p;
}

inline bool SameParameters(const TParameterDump& a, const TParameterDump& b)
{
    return a.values == b.values && a.mode == b.mode;
}
