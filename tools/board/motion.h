// SPDX-License-Identifier: GPL-3.0-or-later
// The motion of the measuring bar, driven by the board's parameters.
//
// On START the bar settles for Tstady, then runs cycles:
//   "Single"      up (Tup), rest at the top (TupStd), down (Tdown), rest at the
//                 bottom (tdownstd), then the motion ends by itself;
//   "Repeat"      the same cycle followed by an idle pause (Tidle), again and
//                 again;
//   "Oscillation" up and down without any pause.
// A move goes from where the bar is to HighLimit (up) or LowLimit (down) in
// the phase's time along a smooth (cosine) profile; moves take at least
// MinMoveMs. Parameters written while the bar runs take effect at the next
// phase. STOP freezes the bar where it is; the bar starts out at LowLimit.
//
// The coil carries a holding current of 20 % of CurrLimit while the motion
// runs; during a move it rises and falls along a half sine to 90 % (up,
// against gravity) or 60 % (down) of CurrLimit. The reading is clamped to
// 0..CurrLimit. The coil is off when the motion is stopped.
// The temperature relaxes, with a time constant of 20 s, towards
// 55 + 35 * (1 - exp(-I / 1 A)): 55 when the coil is off, towards 90 at high
// current, so that it moves on the console's 50 to 100 thermometer.
//
// The sensors are noisy: a few micrometres on the distance and about 1 % of
// CurrLimit on the current, drawn from a stream seeded by the caller, two
// draws per measurement. The same seed and the same times give the same
// measurements.
//
// Plain C++: time is passed in by the caller (a monotonic clock in ms).
#pragma once

#include "boardparams.h"
#include "random.h"

#include <cstdint>

enum TMotionPhase : std::uint8_t {
    mpOff,
    mpSettle,
    mpUp,
    mpUpSteady,
    mpDown,
    mpDownSteady,
    mpIdle,
};

class TMotionModel {
public:
    static constexpr std::int64_t MinMoveMs = 10;
    static constexpr std::int64_t ThermalStepMs = 100;
    static constexpr double ThermalTauMs = 20000.0;
    static constexpr double AmbientTemperature = 55.0;
    static constexpr double TemperatureRise = 35.0;
    static constexpr double HoldShare = 0.2;
    static constexpr double UpPeakShare = 0.9;
    static constexpr double DownPeakShare = 0.6;

    TMotionModel(std::uint64_t seed, const TParameterDump& params, std::int64_t nowMs);

    // The board's RAM values changed: they take effect at the next phase.
    void SetParameters(const TParameterDump& params);
    // Starts the motion; a running motion goes on unchanged.
    void Start(std::int64_t nowMs);
    void Stop(std::int64_t nowMs);

    // One noisy sensor reading: distance, direction (1 up, 2 down while
    // moving, 0 otherwise), temperature and current; byte 4 carries the
    // phase and bytes 8-9 a running sample count.
    TMeasurement Sample(std::int64_t nowMs);

    // The noise-free state, after advancing to nowMs (draws nothing).
    struct TState {
        TMotionPhase phase = mpOff;
        double position = 0;    // micrometres
        double current = 0;     // milliamperes
        double temperature = 0; // whole units before rounding
        std::uint8_t direction = 0;
    };
    TState StateAt(std::int64_t nowMs);

    bool Running() const { return running_; }

    // The mode byte's meaning; bytes other than 2 and 3 run one cycle.
    static bool IsRepeat(std::uint8_t mode) { return mode == ModeRepeat; }
    static bool IsOscillation(std::uint8_t mode) { return mode == ModeOscillation; }

private:
    void Advance(std::int64_t to);
    void AdvancePhases(std::int64_t to);
    void EnterPhase(TMotionPhase phase, std::int64_t at);
    TMotionPhase NextPhase() const;
    static std::int64_t Duration(TMotionPhase phase, const TParameterDump& p);
    static std::int64_t CycleMs(const TParameterDump& p);
    double PositionAt(std::int64_t t) const;
    double CurrentAt(std::int64_t t) const;
    std::uint8_t Direction() const;

    TRandom noise_;
    TParameterDump pending_; // the RAM values
    TParameterDump latched_; // the values of the running phase
    bool running_ = false;
    TMotionPhase phase_ = mpOff;
    std::int64_t phaseStart_ = 0;
    std::int64_t phaseEnd_ = 0;
    double segFrom_ = 0;
    double segTo_ = 0;
    double pos_ = 0; // where the bar rests (off or at a rest phase)
    std::int64_t clock_ = 0;
    std::int64_t thermalClock_ = 0;
    double temperature_ = AmbientTemperature;
    std::uint16_t samples_ = 0;
};
