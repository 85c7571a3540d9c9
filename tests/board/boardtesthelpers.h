// SPDX-License-Identifier: GPL-3.0-or-later
// What the board's tests share: frames as the console sends them, parameter
// sets, and comparisons.
#pragma once

#include "bytes.h"
#include "codec.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

inline QByteArray Command(std::uint8_t code)
{
    const TCommandFrame f = MakeCommandFrame(code);
    return Bytes(f.data(), f.size());
}

inline QByteArray ParameterFrame(const TParameterValues& values, int modeIndex)
{
    TParameterFrame f{};
    EncodeParameterFrame(f.data(), values, modeIndex);
    return Bytes(f.data(), f.size());
}

inline int BitDifference(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return -1;
    int bits = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        bits += __builtin_popcount(unsigned(std::uint8_t(a[i] ^ b[i])));
    return bits;
}

// How many bytes a reply with this code takes on the line: a dump with its
// 7C, an acknowledgement or measurement with the terminator when asked for.
inline qsizetype LineLength(std::uint8_t code, bool terminator = false)
{
    if (code == fcReadParameters)
        return qsizetype(ParameterFrameSize);
    return qsizetype(ReplyLength(code)) + (terminator ? 1 : 0);
}

// The worked example of the protocol and a second, different set.
inline const TParameterValues kSetA = {5000, 1000, 200, 100, 300, 150, 300, 150, 10, 2, 1, 900, -100, 2000};
inline const TParameterValues kSetB = {12000, 3000, 400, 50, 700, 20, 900, 30, 7, 3, 4, 800, -250, 1500};

inline TParameterDump Dump(const TParameterValues& values, std::uint8_t mode)
{
    TParameterDump d;
    d.values = values;
    d.mode = mode;
    return d;
}

inline QString Describe(const TParameterValues& v)
{
    QStringList s;
    for (auto x : v)
        s << QString::number(x);
    return s.join(QLatin1Char(' '));
}
