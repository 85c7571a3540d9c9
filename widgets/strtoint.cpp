// SPDX-License-Identifier: GPL-3.0-or-later
#include "strtoint.h"

#include <QLocale>

// Reads the text with a single index: leading spaces, then an optional sign, then an optional "$",
// "0x" or "0X" prefix, then digits up to the end. Any other character, or no digit after the
// prefix, gives nullopt.
std::optional<std::int32_t> TryStrToInt(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    if (i < n && text[i] == QLatin1Char('$')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0') && (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    // Reached by empty text, text of only blanks, a bare sign, or a bare "$" or "0x".
    if (i == n)
        return std::nullopt;
    // Hexadecimal may fill all 32 bits, and decimal may reach 2147483648 only when negative. The
    // value is checked after each digit, so it is at most the limit before each multiply, and v *
    // 16 + 15 stays far inside 64 bits.
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    std::uint64_t v = 0;
    for (; i < n; ++i) {
        const char16_t u = text[i].unicode();
        int d = -1;
        // Hexadecimal letters are accepted only after a hex prefix. So "1F" fails while "$1F"
        // gives 31.
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (hex && u >= 'a' && u <= 'f')
            d = u - 'a' + 10;
        else if (hex && u >= 'A' && u <= 'F')
            d = u - 'A' + 10;
        if (d < 0)
            return std::nullopt;
        v = v * (hex ? 16 : 10) + std::uint64_t(d);
        if (v > limit)
            return std::nullopt;
    }
    // The negation is done on unsigned 32 bits, so it wraps instead of overflowing. "-2147483648"
    // gives bits 0x80000000, whose negation is the same bits, read as the lowest int32.
    // "$FFFFFFFF" is read as -1, and "-$1" also gives -1.
    auto bits = static_cast<std::uint32_t>(v);
    if (negative)
        bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
}

QString NotAnIntegerText(const QString& text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

std::int32_t StrToInt(const QString& text)
{
    if (const auto v = TryStrToInt(text))
        return *v;
    throw EConvertError(NotAnIntegerText(text));
}

bool IsFloatText(const QString& text)
{
    // Surrounding whitespace is dropped before the scan, so the checks below see only the number
    // itself.
    const QString t = text.trimmed();
    const QString sep = QLocale().decimalPoint();
    qsizetype i = 0;
    const qsizetype n = t.size();
    const auto digits = [&] {
        const qsizetype start = i;
        while (i < n && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'))
            ++i;
        return i - start;
    };
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    qsizetype mantissa = digits();
    // "." is tested first, so it is accepted even under a locale with a comma separator. The
    // locale's separator may be longer than one character, hence the advance by its size.
    if (i < n && (t[i] == QLatin1Char('.') || QStringView(t).mid(i).startsWith(sep))) {
        i += t[i] == QLatin1Char('.') ? 1 : sep.size();
        mantissa += digits();
    }
    // A lone sign or separator, such as "+" or ".", fails here, while "5." and ".5" pass.
    if (mantissa == 0)
        return false;
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            ++i;
        // "1e" and "1e+" fail, because an exponent needs at least one digit.
        if (digits() == 0)
            return false;
    }
    // Any text left over, such as a second separator or a trailing letter, makes the whole text
    // not a float.
    return i == n;
}
