// SPDX-License-Identifier: GPL-3.0-or-later
// Colours of the instrument widgets. They are kept as 32-bit values laid out
// 0x00BBGGRR (red in the low byte), the layout the widgets' settings are
// written in, and turned into a QColor in one place only: VrColor.
#pragma once

#include <QColor>
#include <QtGlobal>

using TColor = quint32;

// The named colours the instrument widgets use.
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clOlive = 0x008080;

// A colour given as red, green and blue (0..255 each) in the 0x00BBGGRR layout.
constexpr TColor VrRGB(int r, int g, int b)
{
    return TColor(r & 0xFF) | (TColor(g & 0xFF) << 8) | (TColor(b & 0xFF) << 16);
}

// The QColor of a 0x00BBGGRR value; the high byte is ignored.
inline QColor VrColor(TColor c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}
