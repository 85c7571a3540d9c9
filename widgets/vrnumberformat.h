// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers as the instrument widgets write them.
//
// Every read-out rounds through RoundDecimal: the value is taken at the 15
// significant decimal digits a double holds faithfully, and that decimal is
// rounded half away from zero. So 0.15, 2.675 and 65.535 round as they are
// written (0.2, 2.68, 65.54), where rounding the binary value exactly would
// give 0.1, 2.67 and 65.53; and -0.4 rounds to a plain 0, without a sign.
// The seven-segment digits (DigitGroupText), the thermometer's labels
// (ThermoLabelText) and the line meter's labels (FormatNumber, FormatLabel)
// all build on it.
#pragma once

#include <QLocale>
#include <QString>

#include <string>

namespace VrNumber {

// The significant decimal digits a double holds faithfully.
inline constexpr int kFaithfulDigits = 15;

// The significant digits of a line meter label.
inline constexpr int kLabelPrecision = 8;

// A decimal number: |value| = 0.digits x 10^exp.
struct TDecimal {
    bool negative = false; // never set for zero
    std::string digits;    // no leading or trailing zeros; empty for zero
    int exp = 0;           // 0 for zero

    bool IsZero() const { return digits.empty(); }
    // The digits before the point, at least "0".
    QString IntegerDigits() const;
    // The first `places` digits after the point, zeros beyond the last
    // significant one.
    QString FractionDigits(int places) const;
};

// The decimal a read-out shows for a finite v: v taken at kFaithfulDigits
// significant digits, then rounded half away from zero to `places` (>= 0)
// digits after the point and to at most `significant` significant digits.
TDecimal RoundDecimal(double v, int places, int significant = kFaithfulDigits);

// d in fixed-point notation: a '-' when negative, the integer digits, and
// when places > 0 the separator and `places` digits after it. ASCII digits,
// no thousands separators.
QString FixedText(const TDecimal& d, int places, const QString& separator);

// A line meter label's number: v in fixed-point notation with decimals
// digits after the separator (decimals kept within 0..18), at most
// kLabelPrecision significant digits (scientific notation, "1.2345679E8",
// when the integer part has more), the locale's decimal separator, no
// thousands separators. NaN and infinities read "NAN", "INF" and "-INF".
QString FormatNumber(double v, int decimals, const QLocale& locale);

// FormatNumber put into the pattern formatText, whose "%s" stands for it
// ("%%" is a percent sign; "%-8s", "%8s", "%.3s" and "%0:s" are understood).
// A pattern that does not take exactly one string argument gives the number
// alone.
QString FormatLabel(double v, int decimals, const QString& formatText, const QLocale& locale = QLocale());

} // namespace VrNumber
