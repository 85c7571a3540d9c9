// SPDX-License-Identifier: GPL-3.0-or-later
#include "vrscalemap.h"

#include <algorithm>
#include <cmath>

TVrScaleMap::TVrScaleMap(double s1, double s2, double p1, double p2)
    : FS1(s1)
    , FS2(s2)
    , FP1(p1)
    , FP2(p2)
{
}

void TVrScaleMap::SetScaleInterval(double s1, double s2)
{
    FS1 = s1;
    FS2 = s2;
}

void TVrScaleMap::SetPaintInterval(double p1, double p2)
{
    FP1 = p1;
    FP2 = p2;
}

void TVrScaleMap::SetScaleType(TVrScaleType type)
{
    FType = type;
}

void TVrScaleMap::SetClamped(bool clamped)
{
    FClamped = clamped;
}

double TVrScaleMap::Measure(double v) const
{
    if (FType == voLinear)
        return v;
    return v == 0 ? 5e-200 : std::log10(v);
}

// The example that follows is on a linear scale. With scale 0..100 and paint 10..210, v = 25 gives
// 10 + 200 * 25 / 100 = 60.
double TVrScaleMap::Transform(double v) const
{
    // An empty scale interval maps every value to FP1 and avoids a division by zero.
    if (FS1 == FS2)
        return FP1;
    if (FClamped) {
        if (v > FS2)
            return FP2;
        if (v < FS1)
            return FP1;
    }
    // Positions exactly halfway between two pixels depend on this order of
    // operations; the meters' pixels are pinned with it.
    return FP1 + (FP2 - FP1) * (Measure(v) - Measure(FS1)) / (Measure(FS2) - Measure(FS1));
}

// This is Transform run backwards: the measure is interpolated from p, and on a logarithmic scale
// 10^m undoes Measure.
double TVrScaleMap::InvTransform(double p) const
{
    if (FP1 == FP2)
        return FS1;
    if (FClamped)
        p = std::clamp(p, std::min(FP1, FP2), std::max(FP1, FP2));
    const double m1 = Measure(FS1);
    const double m = m1 + (Measure(FS2) - m1) * (p - FP1) / (FP2 - FP1);
    return FType == voLinear ? m : std::pow(10.0, m);
}

int TVrScaleMap::Pixel(double v) const
{
    double p = Transform(v);
    // log10 of a negative value is NaN, and any NaN position falls back to FP1.
    if (std::isnan(p))
        p = FP1;
    p = std::nearbyint(p); // the default rounding mode: to nearest, ties to even
    // Ties go to even, so 12.5 gives 12 and 13.5 gives 14. The clamp bounds the value, infinities
    // included, before the int conversion.
    return int(std::clamp(p, -double(kPixelLimit), double(kPixelLimit)));
}
