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
// When a Single cycle ends, the coil lets go and the bar lies at LowLimit.
//
// The position loop: PidP, PidI and PidD, the words as written (0..65535).
// With PidP at 0 the loop is left out and the bar follows the profiles
// exactly, whatever PidI and PidD hold. Otherwise the bar trails the profile
// and arrives short of the target by
//   lag     LagMs times the move's peak speed (pi * stroke / (2 * time)),
//           at most MaxLagUm (a move of 10 mm in 0.5 s: 1.9 mm),
//   offset  what friction leaves a proportional loop: FrictionAccel / wn^2,
//           at most a quarter of the stroke,
// the two together at most half the stroke. From there the loop closes the
// lag as a damped second-order step response with
//   wn^2    = LoopStiffness + PidP / PGainDivisor        (per s^2)
//   2 z wn  = LoopDamping + PidD / DGainDivisor          (per s)
// and the integral removes the offset: offset * (1 + u) * exp(-u) with
// u = time * PidI / IGainDivisor per second; with PidI at 0 it stays.
// For example PidP 100 rings slowly (period about 2 s, overshoot 9 % of the
// lag, offset 0.12 mm), PidP 1000 faster (0.57 s, 49 %, 15 um), PidP 2000
// faster still (0.4 s, 61 %); PidD 100 brings PidP 1000 down to 21 %, PidD
// 500 all but removes the overshoot at PidP 2000; PidI 200 clears the offset
// within about 2 s. PidP 18 and below is overdamped whatever PidD holds: the
// bar creeps onto the target without passing it and so stays between the
// limits (the factory's PidP 10 turns its demo about 1.5 mm inside them).
// The settling and its gains belong to the move that ended (a write during
// the rest shapes the next arrival). It goes on through the rest; the next
// move starts from the target of the last one and the rest of the settling
// fades out over it (so that the turns of "Oscillation" show the gains
// too). Overshoot may carry the bar past a limit; the position is clamped
// to 0..65535 um.
//
// The coil carries a holding current of 20 % of CurrLimit while the motion
// runs; during a move it rises and falls along a half sine to 90 % (up,
// against gravity) or 60 % (down) of CurrLimit. While the loop settles the
// bar, the current follows the bar's acceleration on top of that (CurrLimit
// for AccelForCurrLimit upwards), spiking as the bar rings. The reading is
// clamped to 0..CurrLimit. The coil is off when the motion is stopped.
// The temperature relaxes, with a time constant of 20 s, towards
// 55 + 35 * (1 - exp(-I / 1 A)): 55 when the coil is off, towards 90 at high
// current, so that it moves on the console's 50 to 100 thermometer.
//
// The sensors are noisy: a few micrometres on the distance and about 1 % of
// CurrLimit on the current, drawn from a stream seeded by the caller, two
// draws per measurement. The same seed, the same parameters and the same
// times give the same measurements.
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

    // The position loop; see above.
    static constexpr double LagMs = 60.0;
    static constexpr double MaxLagUm = 4000.0;
    static constexpr double FrictionAccel = 2000.0;      // um/s^2
    static constexpr double LoopStiffness = 4.0;         // 1/s^2
    static constexpr double PGainDivisor = 8.0;          // PidP per 1/s^2
    static constexpr double LoopDamping = 5.0;           // 1/s
    static constexpr double DGainDivisor = 20.0;         // PidD per 1/s
    static constexpr double IGainDivisor = 100.0;        // PidI per 1/s
    static constexpr double AccelForCurrLimit = 4.0e5;   // um/s^2

    // The loop the gains make, as used for an arrival.
    struct TLoop {
        bool on = false;    // PidP > 0
        double omega = 0;   // natural frequency wn, 1/s
        double zeta = 0;    // damping ratio
        double iRate = 0;   // how fast the integral removes the offset, 1/s
    };
    static TLoop LoopOf(const TParameterDump& p);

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

    // The bar's way onto the target of the last move: where it stands
    // against the target and its acceleration at time t.
    struct TSettle {
        bool active = false;
        std::int64_t at = 0;   // arrival, ms
        double from = 0;       // the move's start and target, um
        double target = 0;
        double sign = 1;       // +1 the move went up the scale, -1 down
        double lag = 0;        // um
        double offset = 0;     // um
        TLoop loop;
        TParameterDump params; // the move's parameters
    };
    struct TDeviation {
        double position = 0;     // um, added to the target
        double acceleration = 0; // um/s^2
    };
    static TDeviation DeviationAt(const TSettle& s, std::int64_t t);
    bool SettleRepeats() const;

    TRandom noise_;
    TParameterDump pending_; // the RAM values
    TParameterDump latched_; // the values of the running phase
    bool running_ = false;
    TMotionPhase phase_ = mpOff;
    std::int64_t phaseStart_ = 0;
    std::int64_t phaseEnd_ = 0;
    double segFrom_ = 0;
    double segTo_ = 0;
    double arrive_ = 0;     // where the move ends: short of segTo_ by lag and offset
    double moveSign_ = 1;
    double moveLag_ = 0;
    double moveOffset_ = 0;
    TSettle settle_;
    double pos_ = 0; // where the bar rests (off or at a rest phase)
    std::int64_t clock_ = 0;
    std::int64_t thermalClock_ = 0;
    double temperature_ = AmbientTemperature;
    std::uint16_t samples_ = 0;
};
