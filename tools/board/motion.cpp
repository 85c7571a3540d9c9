// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;

double Word(const TParameterDump& p, std::size_t i)
{
    return double(p.values[i]);
}

// This is the fraction of [start, end] that has passed at t, clamped to 0..1. An empty or reversed
// span counts as finished, so a zero-length phase never divides by zero.
double Progress(std::int64_t t, std::int64_t start, std::int64_t end)
{
    if (end <= start)
        return 1.0;
    return std::clamp(double(t - start) / double(end - start), 0.0, 1.0);
}

// The loop's unit step response from rest: s(0) = 1, s'(0) = 0, towards 0,
// and its second derivative, at time t (s).
void StepResponse(double omega, double zeta, double t, double& s, double& acc)
{
    // v is the velocity s'(t). acc is then taken from the loop's equation s'' = -2 zeta wn s' -
    // wn^2 s, whatever branch computed s and v.
    double v = 0;
    // As zeta nears 1, wd goes to zero and sigma / wd would blow up, so the band 0.999..1.001 uses
    // the critically damped form instead.
    if (zeta < 0.999) {
        const double sigma = zeta * omega;
        const double wd = omega * std::sqrt(1.0 - zeta * zeta);
        const double e = std::exp(-sigma * t);
        const double c = std::cos(wd * t);
        const double n = std::sin(wd * t);
        s = e * (c + sigma / wd * n);
        v = -e * omega * omega / wd * n;
    } else if (zeta <= 1.001) {
        const double e = std::exp(-omega * t);
        s = e * (1.0 + omega * t);
        v = -omega * omega * t * e;
    } else {
        // Two real roots; the slow one from their product, without the
        // cancellation of zeta - sqrt(zeta^2 - 1) at high damping.
        const double fast = -omega * (zeta + std::sqrt(zeta * zeta - 1.0));
        // The two roots of s^2 + 2 zeta wn s + wn^2 multiply to wn^2, so the slow root is omega^2
        // / fast. Both roots are negative.
        const double slow = omega * omega / fast;
        const double ef = std::exp(fast * t);
        const double es = std::exp(slow * t);
        // At t = 0 this gives s = (fast - slow) / (fast - slow) = 1 and v = 0, matching the rest
        // start.
        s = (fast * es - slow * ef) / (fast - slow);
        v = slow * fast * (es - ef) / (fast - slow);
    }
    acc = -2.0 * zeta * omega * v - omega * omega * s;
}

} // namespace

TMotionModel::TLoop TMotionModel::LoopOf(const TParameterDump& p)
{
    TLoop loop;
    loop.on = p.values[piPidP] > 0;
    if (!loop.on)
        return loop;
    // For example, PidP 1000 with PidD 0 gives omega = sqrt(4 + 125) ≈ 11.36 and zeta = 5 / 22.7 ≈
    // 0.22, which rings with about 49 % overshoot.
    loop.omega = std::sqrt(LoopStiffness + Word(p, piPidP) / PGainDivisor);
    loop.zeta = (LoopDamping + Word(p, piPidD) / DGainDivisor) / (2.0 * loop.omega);
    loop.iRate = Word(p, piPidI) / IGainDivisor;
    return loop;
}

TMotionModel::TDeviation TMotionModel::DeviationAt(const TSettle& settle, std::int64_t t)
{
    TDeviation d;
    if (!settle.active)
        return d;
    // Times before arrival clamp to 0, so the deviation is then its starting value, -sign *
    // (offset + lag): the bar is exactly at arrive_.
    const double seconds = std::max<double>(0.0, double(t - settle.at) / 1000.0);
    double s = 0;
    double sAcc = 0;
    StepResponse(settle.loop.omega, settle.loop.zeta, seconds, s, sAcc);
    double f = 1.0;
    double fAcc = 0.0;
    // f = (1 + u) e^-u starts at 1 with zero slope and decays to 0. fAcc is its second derivative
    // in time, (u - 1) e^-u times iRate^2. With PidI at 0, f stays 1 and the offset remains.
    if (settle.loop.iRate > 0) {
        const double u = settle.loop.iRate * seconds;
        const double e = std::exp(-u);
        f = (1.0 + u) * e;
        fAcc = settle.loop.iRate * settle.loop.iRate * (u - 1.0) * e;
    }
    // An up move (sign +1) arrives below its target, so the deviation is negative until the loop
    // closes it.
    d.position = -settle.sign * (settle.offset * f + settle.lag * s);
    d.acceleration = -settle.sign * (settle.offset * fAcc + settle.lag * sAcc);
    return d;
}

// Whether the bar comes into an up move as it would a cycle later: what the
// last arrival left behind is the same every cycle.
bool TMotionModel::SettleRepeats() const
{
    // Without the loop, cycles repeat once no settling is pending. With it, the settling must come
    // from a down move HighLimit to LowLimit made under the current parameters, which the next
    // cycle would reproduce.
    if (!LoopOf(latched_).on)
        return !settle_.active;
    return settle_.active && SameParameters(settle_.params, latched_) &&
           settle_.from == Word(latched_, piHighLimit) && settle_.target == Word(latched_, piLowLimit);
}

TMotionModel::TMotionModel(std::uint64_t seed, const TParameterDump& params, std::int64_t nowMs)
    : noise_(seed), pending_(params), latched_(params), clock_(nowMs), thermalClock_(nowMs)
{
    // The bar begins at rest at LowLimit, with an empty segment.
    pos_ = segFrom_ = segTo_ = Word(params, piLowLimit);
}

void TMotionModel::SetParameters(const TParameterDump& params)
{
    pending_ = params;
    // While stopped, a write takes effect at once; while running, it waits in pending_ until
    // EnterPhase latches it.
    if (!running_)
        latched_ = params;
}

void TMotionModel::Start(std::int64_t nowMs)
{
    // The model catches up to nowMs before anything changes, so a Start on a running motion only
    // advances it.
    Advance(nowMs);
    if (running_)
        return;
    running_ = true;
    EnterPhase(mpSettle, nowMs);
}

void TMotionModel::Stop(std::int64_t nowMs)
{
    Advance(nowMs);
    if (!running_)
        return;
    // The frozen position includes the current settling deviation; settling is then dropped so the
    // bar stays where it was seen.
    pos_ = PositionAt(nowMs);
    settle_.active = false;
    running_ = false;
    phase_ = mpOff;
    latched_ = pending_;
}

std::int64_t TMotionModel::Duration(TMotionPhase phase, const TParameterDump& p)
{
    switch (phase) {
    case mpSettle:
        return p.values[piTstady];
    case mpUp:
        // Moves last at least MinMoveMs, so EnterPhase's peak speed never divides by zero; rests
        // may be 0 ms.
        return std::max<std::int64_t>(p.values[piTup], MinMoveMs);
    case mpUpSteady:
        return p.values[piTupStd];
    case mpDown:
        return std::max<std::int64_t>(p.values[piTdown], MinMoveMs);
    case mpDownSteady:
        return p.values[piTdownStd];
    case mpIdle:
        return p.values[piTidle];
    case mpOff:
        break;
    }
    return 0;
}

std::int64_t TMotionModel::CycleMs(const TParameterDump& p)
{
    // For example, Tup 500 and Tdown 500 give a 1000 ms oscillation cycle; the rests and idle time
    // do not count.
    if (IsOscillation(p.mode))
        return Duration(mpUp, p) + Duration(mpDown, p);
    return Duration(mpUp, p) + Duration(mpUpSteady, p) + Duration(mpDown, p) + Duration(mpDownSteady, p) +
           Duration(mpIdle, p);
}

TMotionPhase TMotionModel::NextPhase() const
{
    // The next phase follows pending_, so a mode written during a phase already decides what comes
    // after it.
    const std::uint8_t mode = pending_.mode;
    switch (phase_) {
    case mpSettle:
        return mpUp;
    case mpUp:
        return IsOscillation(mode) ? mpDown : mpUpSteady;
    case mpUpSteady:
        return mpDown;
    case mpDown:
        return IsOscillation(mode) ? mpUp : mpDownSteady;
    case mpDownSteady:
        if (IsOscillation(mode))
            return mpUp;
        // Mode bytes other than Repeat and Oscillation end the motion after the bottom rest.
        return IsRepeat(mode) ? mpIdle : mpOff;
    case mpIdle:
        return mpUp;
    case mpOff:
        break;
    }
    return mpOff;
}

void TMotionModel::EnterPhase(TMotionPhase phase, std::int64_t at)
{
    // Parameters latch at every phase boundary and hold for the whole phase.
    latched_ = pending_;
    phase_ = phase;
    phaseStart_ = at;
    phaseEnd_ = at + Duration(phase, latched_);
    segFrom_ = pos_;
    if (phase == mpUp)
        segTo_ = Word(latched_, piHighLimit);
    else if (phase == mpDown)
        segTo_ = Word(latched_, piLowLimit);
    else
        segTo_ = pos_;
    // Rests and loop-off moves arrive exactly at segTo_; only loop-on moves end short of it.
    arrive_ = segTo_;
    moveSign_ = segTo_ >= segFrom_ ? 1.0 : -1.0;
    moveLag_ = 0;
    moveOffset_ = 0;
    const TLoop loop = LoopOf(latched_);
    if ((phase == mpUp || phase == mpDown) && loop.on) {
        const double stroke = std::abs(segTo_ - segFrom_);
        const double seconds = double(Duration(phase, latched_)) / 1000.0;
        // The cosine profile's speed peaks at mid-move. For example, 10000 um in 0.5 s gives about
        // 31416 um/s, so lag is 0.06 * 31416 ≈ 1885 um, under MaxLagUm. At PidP 1000 the offset is
        // 2000 / 129 ≈ 15.5 um.
        const double peakSpeed = Pi * stroke / (2.0 * seconds);
        moveOffset_ = std::min(FrictionAccel / (loop.omega * loop.omega), stroke / 4.0);
        // Offset is at most a quarter of the stroke, so the upper bound stroke/2 - offset is never
        // negative. A zero stroke gives zero lag and zero offset.
        moveLag_ = std::clamp(std::min(LagMs / 1000.0 * peakSpeed, MaxLagUm), 0.0, stroke / 2.0 - moveOffset_);
        arrive_ = segTo_ - moveSign_ * (moveLag_ + moveOffset_);
    }
}

void TMotionModel::AdvancePhases(std::int64_t to)
{
    // One pass is made for each phase end reached, so a large step in time can cross several
    // phases.
    while (running_ && to >= phaseEnd_) {
        // After a long gap (a suspended machine) skip the whole cycles in
        // between instead of walking through them phase by phase.
        if (phase_ == mpUp && (IsRepeat(latched_.mode) || IsOscillation(latched_.mode)) &&
            SameParameters(latched_, pending_) && segFrom_ == Word(latched_, piLowLimit)) {
            const std::int64_t cycle = CycleMs(latched_);
            if (cycle > 0 && to - phaseStart_ >= 2 * cycle) {
                if (SettleRepeats()) {
                    // One cycle is left to walk so that the settling state is rebuilt. For
                    // example, with a 1000 ms cycle and 5300 ms elapsed, the skip is 4000 ms,
                    // leaving 1300 ms. settle_.at moves with it, so the deviation looks the same.
                    const std::int64_t skip = ((to - phaseStart_) / cycle - 1) * cycle;
                    phaseStart_ += skip;
                    phaseEnd_ += skip;
                    settle_.at += skip;
                    continue;
                }
            }
        }
        pos_ = segTo_;
        const std::int64_t at = phaseEnd_;
        if (phase_ == mpUp || phase_ == mpDown) {
            // The bar arrives short of the target; the loop takes it on.
            settle_ = TSettle();
            settle_.loop = LoopOf(latched_);
            if (settle_.loop.on) {
                settle_.active = true;
                settle_.at = at;
                settle_.from = segFrom_;
                settle_.target = segTo_;
                settle_.sign = moveSign_;
                settle_.lag = moveLag_;
                settle_.offset = moveOffset_;
                settle_.params = latched_;
            }
        }
        const TMotionPhase next = NextPhase();
        if (next == mpOff) {
            // The motion ends by itself: the settling is dropped and the bar rests at pos_, the
            // last target.
            settle_.active = false;
            running_ = false;
            phase_ = mpOff;
            latched_ = pending_;
            break;
        }
        EnterPhase(next, at);
    }
}

void TMotionModel::Advance(std::int64_t to)
{
    if (to <= clock_)
        return;
    // Ten time constants on, the temperature has forgotten what came before.
    const std::int64_t horizon = std::int64_t(10 * ThermalTauMs);
    // The horizon is 10 * 20000 = 200000 ms. A longer gap moves the phases straight to its start
    // with no temperature steps, since the earlier heat would have decayed anyway.
    if (to - thermalClock_ > horizon) {
        thermalClock_ = to - horizon;
        AdvancePhases(thermalClock_);
    }
    // This is the share of the gap to the target closed per 100 ms step: 1 - exp(-100 / 20000) ≈
    // 0.005.
    const double alpha = 1.0 - std::exp(-double(ThermalStepMs) / ThermalTauMs);
    while (thermalClock_ + ThermalStepMs <= to) {
        thermalClock_ += ThermalStepMs;
        AdvancePhases(thermalClock_);
        // Phases are advanced before the current is read, so each step heats with the current at
        // its own end, converted from mA to A.
        const double amps = CurrentAt(thermalClock_) / 1000.0;
        // For example, 1 A gives a target of 55 + 35 * (1 - e^-1) ≈ 77.1.
        const double target = AmbientTemperature + TemperatureRise * (1.0 - std::exp(-amps));
        temperature_ += (target - temperature_) * alpha;
    }
    // The leftover under one thermal step moves the phases only; thermalClock_ keeps that
    // remainder for the next call.
    AdvancePhases(to);
    clock_ = to;
}

double TMotionModel::PositionAt(std::int64_t t) const
{
    if (!running_)
        return pos_;
    double x = pos_;
    const double carried = DeviationAt(settle_, t).position;
    if (phase_ == mpUp || phase_ == mpDown) {
        const double p = Progress(t, phaseStart_, phaseEnd_);
        // p = 0 gives segFrom_ and p = 1 gives arrive_, with zero speed at both ends.
        x = segFrom_ + (arrive_ - segFrom_) * (1.0 - std::cos(Pi * p)) / 2.0;
        // The last arrival's settling fades out over the move.
        if (settle_.active)
            x += carried * (1.0 + std::cos(Pi * p)) / 2.0;
    } else if (settle_.active) {
        x += carried;
    }
    return std::clamp(x, 0.0, 65535.0);
}

double TMotionModel::CurrentAt(std::int64_t t) const
{
    if (!running_)
        return 0.0;
    const double limit = Word(latched_, piCurrLimit);
    const double hold = HoldShare * limit;
    const bool moving = phase_ == mpUp || phase_ == mpDown;
    double current = hold;
    if (moving) {
        const double peak = (phase_ == mpUp ? UpPeakShare : DownPeakShare) * limit;
        // The half sine holds at the ends and peaks at mid-move: CurrLimit 2000 gives 400 mA at
        // rest and 1800 mA at the middle of an up move.
        current = hold + (peak - hold) * std::sin(Pi * Progress(t, phaseStart_, phaseEnd_));
    }
    if (!settle_.active)
        return current;
    // The loop pushes the bar about as it settles: the current follows the
    // acceleration (upwards more, downwards less).
    double acceleration = DeviationAt(settle_, t).acceleration;
    if (moving)
        acceleration *= (1.0 + std::cos(Pi * Progress(t, phaseStart_, phaseEnd_))) / 2.0;
    // An acceleration of 4e5 um/s^2 adds a whole CurrLimit; a negative one lowers the current.
    current += limit * acceleration / AccelForCurrLimit;
    return std::clamp(current, 0.0, std::max(0.0, limit));
}

std::uint8_t TMotionModel::Direction() const
{
    if (!running_)
        return 0;
    if (phase_ == mpUp)
        return 1;
    if (phase_ == mpDown)
        return 2;
    return 0;
}

TMotionModel::TState TMotionModel::StateAt(std::int64_t nowMs)
{
    Advance(nowMs);
    TState s;
    // A stopped model reports mpOff whatever phase_ last held.
    s.phase = running_ ? phase_ : mpOff;
    s.position = PositionAt(nowMs);
    s.current = CurrentAt(nowMs);
    s.temperature = temperature_;
    s.direction = Direction();
    return s;
}

TMeasurement TMotionModel::Sample(std::int64_t nowMs)
{
    const TState s = StateAt(nowMs);
    // Both draws are made on every sample, running or not, so the stream advances by two per
    // measurement.
    const double distanceNoise = noise_.Symmetric();
    const double currentNoise = noise_.Symmetric();

    const double low = Word(latched_, piLowLimit);
    const double high = Word(latched_, piHighLimit);
    // The noise never carries the reading past a limit the bar respects.
    const double envLow = std::min({low, high, s.position});
    const double envHigh = std::max({low, high, s.position});
    double distance = s.position + (running_ ? 2.0 : 1.0) * distanceNoise;
    distance = std::clamp(distance, envLow, envHigh);
    distance = std::clamp(std::round(distance), 0.0, 65535.0);

    const double limit = Word(latched_, piCurrLimit);
    // When stopped, the current reads about 1 mA of noise, clamped at 0.
    double current = running_ ? s.current + (2.0 + 0.01 * limit) * currentNoise : 1.0 + currentNoise;
    current = std::clamp(std::round(current), 0.0, std::max(0.0, limit));

    TMeasurement m;
    m.distance = std::uint16_t(distance);
    m.direction = s.direction;
    m.temperature = std::uint8_t(std::clamp(std::round(s.temperature), 0.0, 255.0));
    m.current = std::uint16_t(std::min(current, 65535.0));
    m.byte4 = s.phase;
    ++samples_;
    // samples_ is 16 bits and wraps after 65535. Its high byte goes first and its low byte second.
    m.reserved[0] = std::uint8_t(samples_ >> 8);
    m.reserved[1] = std::uint8_t(samples_ & 0xFF);
    return m;
}
