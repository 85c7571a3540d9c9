// SPDX-License-Identifier: GPL-3.0-or-later
// The value-to-pixel map of a straight scale: the scale interval S1..S2 of
// values is laid onto the paint interval P1..P2 of pixel positions, S1 onto
// P1 and S2 onto P2, either linearly or by the decimal logarithm of the
// values. Either interval may run backwards (S2 below S1, P2 below P1).
//
// Transform gives the exact position of a value, Pixel the pixel it falls
// on, InvTransform the value at a position. Without clamping (the default)
// the map goes on beyond both ends; with clamping a value beyond an end
// stays at that end's pixel.
//
// The line meter maps its bar with clamping; the thermometer maps the rise
// of its column above the scale's foot without it.
#pragma once

#include "vrTypemeter.h"

class TVrScaleMap {
public:
    // Pixel positions are kept within +-kPixelLimit, far outside any screen,
    // so that the arithmetic on them cannot overflow.
    static constexpr int kPixelLimit = 1000000;

    // 0..1 onto 0..1, linear, not clamped.
    TVrScaleMap() = default;
    TVrScaleMap(double s1, double s2, double p1, double p2);

    double S1() const { return FS1; }
    double S2() const { return FS2; }
    void SetScaleInterval(double s1, double s2);
    double P1() const { return FP1; }
    double P2() const { return FP2; }
    void SetPaintInterval(double p1, double p2);

    // voLogarithmic maps log10 of the values; the logarithm of 0 is taken
    // as 5e-200 (so 0 lies where 1 does, a hair beyond it). Negative values
    // have no position on a logarithmic map (Transform gives NaN).
    TVrScaleType ScaleType() const { return FType; }
    void SetScaleType(TVrScaleType type);

    // With clamping a value above S2 gives P2 and one below S1 gives P1,
    // checked in that order (so on a map with S2 below S1 every value from
    // S2 up gives P2 and every other one P1), and InvTransform keeps its
    // position within the paint interval first.
    bool Clamped() const { return FClamped; }
    void SetClamped(bool clamped);

    // The position of v. A scale interval of no length (S1 = S2) puts every
    // value at P1.
    double Transform(double v) const;

    // The value at position p, the inverse of Transform. A paint interval of
    // no length (P1 = P2) gives S1 for every position.
    double InvTransform(double p) const;

    // Transform rounded to the nearest pixel, halves to even, and kept within
    // +-kPixelLimit. A value without a position (NaN) gives P1's pixel.
    int Pixel(double v) const;

private:
    // The value as the map measures it: itself, or its logarithm.
    double Measure(double v) const;

    double FS1 = 0;
    double FS2 = 1;
    double FP1 = 0;
    double FP2 = 1;
    TVrScaleType FType = voLinear;
    bool FClamped = false;
};
