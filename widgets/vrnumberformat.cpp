// SPDX-License-Identifier: GPL-3.0-or-later
#include "vrnumberformat.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace VrNumber {

namespace {

// exp is left as it is, so the value does not change. For example, "1200" with exp 2 becomes "12"
// with exp 2, still 12. Digits that are all zeros become empty, which is zero.
void TrimZeros(TDecimal& d)
{
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

// A finite v at kFaithfulDigits significant digits, correctly rounded.
TDecimal Faithful(double v)
{
    char buf[64];
    // Scientific notation with kFaithfulDigits - 1 digits after the point gives 15 significant
    // digits, correctly rounded. For example, 2.675 gives "2.67500000000000e+00".
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, kFaithfulDigits - 1);
    TDecimal d;
    const char* p = buf;
    if (p < res.ptr && *p == '-') {
        d.negative = true;
        ++p;
    }
    // The '.' is skipped, and the loop stops at the 'e'.
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            d.digits.push_back(*p);
    int e10 = 0;
    if (p < res.ptr)
        std::from_chars(p + 1 + (p[1] == '+'), res.ptr, e10);
    // d.ddd x 10^e equals 0.dddd x 10^(e+1), so 2.675 gets exp 1. Zero comes out with empty digits
    // and exp 1; RoundDecimal resets it.
    d.exp = e10 + 1;
    TrimZeros(d);
    return d;
}

// Rounds to n significant digits, half away from zero; below 0 digits
// (the value is less than half a unit of the digit asked for) it is 0.
void RoundTo(TDecimal& d, int n)
{
    if (n < 0 || d.digits.empty()) {
        d.digits.clear();
        return;
    }
    if (std::size_t(n) >= d.digits.size())
        return;
    // The sign is kept apart from the digits, so rounding the magnitude up on a first dropped
    // digit of 5 or more rounds half away from zero.
    const bool up = d.digits[std::size_t(n)] >= '5';
    d.digits.resize(std::size_t(n));
    // The carry runs left through the 9s. For example, 9.95 ("995", exp 1) rounded to 2 digits
    // becomes "1" with exp 2, which is 10. With n = 0, a first digit of 5 or more gives "1" one
    // place higher.
    if (up) {
        int i = n - 1;
        while (i >= 0 && d.digits[std::size_t(i)] == '9') {
            d.digits[std::size_t(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[std::size_t(i)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exp;
        }
    }
    TrimZeros(d);
}

} // namespace

// Digits past the end are zeros: "12" with exp 4 gives "1200".
QString TDecimal::IntegerDigits() const
{
    if (exp <= 0)
        return QStringLiteral("0");
    QString out(exp, QLatin1Char('0'));
    for (int i = 0; i < exp && std::size_t(i) < digits.size(); ++i)
        out[i] = QLatin1Char(digits[std::size_t(i)]);
    return out;
}

// Indices below 0 are the zeros right after the point. For example, 0.05 ("5", exp -1) at 2 places
// gives "05".
QString TDecimal::FractionDigits(int places) const
{
    QString out(std::max(places, 0), QLatin1Char('0'));
    for (int k = 0; k < places; ++k) {
        const int i = exp + k;
        if (i >= 0 && std::size_t(i) < digits.size())
            out[k] = QLatin1Char(digits[std::size_t(i)]);
    }
    return out;
}

TDecimal RoundDecimal(double v, int places, int significant)
{
    TDecimal d = Faithful(v);
    // The count is the digits down to `places` after the point, exp + places, capped at
    // `significant`. For 2.675 at 2 places: "2675", exp 1, n = 3, which gives "268". For -0.4 at 0
    // places: n = 0 and the first digit is '4', so the result is zero.
    RoundTo(d, std::min(significant, d.exp + std::max(places, 0)));
    if (d.IsZero()) {
        // This keeps TDecimal's rules, so "-0" is never written.
        d.negative = false;
        d.exp = 0;
    }
    return d;
}

QString FixedText(const TDecimal& d, int places, const QString& separator)
{
    QString out;
    if (d.negative)
        out += QLatin1Char('-');
    out += d.IntegerDigits();
    if (places > 0)
        out += separator + d.FractionDigits(places);
    return out;
}

QString FormatNumber(double v, int decimals, const QLocale& locale)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    decimals = std::clamp(decimals, 0, 18);
    const QString separator = locale.decimalPoint();
    const TDecimal d = RoundDecimal(v, decimals, kLabelPrecision);
    // At most 8 integer digits fit in the fixed form. For example, 1234567.891 with 3 decimals
    // rounds to 8 digits and reads "1234567.900".
    if (d.exp <= kLabelPrecision)
        return FixedText(d, decimals, separator);

    // more integer digits than the precision: scientific notation
    QString out;
    if (d.negative)
        out += QLatin1Char('-');
    // Here exp is above 8, so the value is nonzero and digits[0] exists. The exponent is exp - 1
    // because one digit stands before the separator. decimals plays no part in this branch.
    out += QLatin1Char(d.digits[0]);
    if (d.digits.size() > 1)
        out += separator + QString::fromLatin1(d.digits.data() + 1, qsizetype(d.digits.size() - 1));
    out += QLatin1Char('E') + QString::number(d.exp - 1);
    return out;
}

namespace {

// Puts text into a pattern taking one string argument. False when the
// pattern does not take exactly that.
bool ApplyPattern(const QString& pattern, const QString& text, QString& out)
{
    // number() caps its value at kMaxWidth + 1, so a long run of digits cannot overflow int, and
    // the width check then rejects it.
    constexpr int kMaxWidth = 1000;
    out.clear();
    int uses = 0;
    int nextArgument = 0;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = pattern[i];
        if (ch != QLatin1Char('%')) {
            out += ch;
            continue;
        }
        if (++i >= n)
            return false;
        if (pattern[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        // %[index:][-][width][.precision]s
        const auto number = [&](int& value) {
            bool any = false;
            value = 0;
            // isDigit also accepts non-ASCII digits, which subtracting '0' would misread, so only
            // ASCII digits are counted.
            while (i < n && pattern[i].isDigit() && pattern[i].unicode() < 128) {
                value = std::min(value * 10 + (pattern[i].unicode() - '0'), kMaxWidth + 1);
                any = true;
                ++i;
            }
            return any;
        };
        int argument = nextArgument;
        int value = 0;
        const qsizetype start = i;
        // Digits followed by ':' are the argument index, as in "%0:s". Otherwise the scan goes
        // back, so the same digits are read as the width: "%8s" gives width 8.
        if (number(value) && i < n && pattern[i] == QLatin1Char(':'))
            argument = value, ++i;
        else
            i = start;
        bool left = false;
        if (i < n && pattern[i] == QLatin1Char('-'))
            left = true, ++i;
        int width = 0;
        number(width);
        int precision = -1;
        if (i < n && pattern[i] == QLatin1Char('.')) {
            ++i;
            if (!number(precision))
                return false;
        }
        // Only argument 0 exists. A second plain "%s" asks for argument 1 and fails, while "%s
        // %0:s" writes the number twice. 'S' is accepted too.
        if (i >= n || pattern[i].toLower() != QLatin1Char('s') || argument != 0 || width > kMaxWidth)
            return false;
        nextArgument = argument + 1;
        ++uses;
        // Precision cuts the text, and width pads it with spaces on the left, or on the right with
        // '-'. For "1.5", "%6s" gives "   1.5" and "%.2s" gives "1.".
        QString piece = precision >= 0 ? text.left(precision) : text;
        if (piece.size() < width) {
            const QString pad(width - piece.size(), QLatin1Char(' '));
            piece = left ? piece + pad : pad + piece;
        }
        out += piece;
    }
    // A pattern with no specifier, such as "Volts", also fails.
    return uses > 0;
}

} // namespace

QString FormatLabel(double v, int decimals, const QString& formatText, const QLocale& locale)
{
    const QString number = FormatNumber(v, decimals, locale);
    QString out;
    if (!ApplyPattern(formatText, number, out))
        return number;
    return out;
}

} // namespace VrNumber
