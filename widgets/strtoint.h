// SPDX-License-Identifier: GPL-3.0-or-later
// Text to integer as the parameter fields are read: leading blanks, an
// optional sign, then decimal digits, or hexadecimal digits after "$" or
// "0x". A decimal number must lie in the 32-bit signed range; a hexadecimal
// one may use all 32 bits ("$FFFFFFFF" is -1). Anything else, the empty text
// included, fails with "'<text>' is not a valid integer value".
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit EConvertError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

std::optional<std::int32_t> TryStrToInt(const QString& text);
// Throws EConvertError.
std::int32_t StrToInt(const QString& text);
// "'<text>' is not a valid integer value"
QString NotAnIntegerText(const QString& text);

// Whether the text reads as a floating-point number: blanks around it, an
// optional sign, digits with at most one decimal separator (the locale's or
// "."), at least one digit, and an optional exponent.
bool IsFloatText(const QString& text);
