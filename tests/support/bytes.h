// SPDX-License-Identifier: GPL-3.0-or-later
// Bytes in tests: from hex text, from the codec's buffers, and back.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Bytes from a hex text such as "AC 02 AE".
inline QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

inline QByteArray Bytes(const std::uint8_t* p, std::size_t n)
{
    return QByteArray(reinterpret_cast<const char*>(p), qsizetype(n));
}

// Any contiguous container of bytes: std::array, std::vector.
template <class C>
QByteArray Bytes(const C& c)
{
    return Bytes(c.data(), c.size());
}

inline const std::uint8_t* U8(const QByteArray& b)
{
    return reinterpret_cast<const std::uint8_t*>(b.constData());
}
