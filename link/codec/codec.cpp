// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec.h"

namespace {

// Only the low 16 bits of the value are kept, high byte first: -100 becomes 0xFF9C and is written
// FF 9C, and 70000 (0x11170) is written 11 70.
void PutWord(std::uint8_t* at, std::int32_t value)
{
    const auto low16 = static_cast<std::uint32_t>(value) & 0xFFFFu;
    at[0] = static_cast<std::uint8_t>(low16 >> 8);
    at[1] = static_cast<std::uint8_t>(low16 & 0xFFu);
}

// Always reads the word as unsigned 0..65535; a signed field has to be reinterpreted by the
// caller.
std::uint16_t GetWord(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] * 256 + at[1]);
}

// The frame must hold 32 bytes: the code in byte 0, fourteen words in bytes 1..28, the mode byte
// in 29, the check in 30 and FrameEnd in 31.
void EncodeParameterLayout(std::uint8_t* frame, std::uint8_t code, const TParameterValues& values,
                           std::uint8_t modeByte)
{
    frame[0] = code;
    for (std::size_t i = 0; i < ParameterCount; ++i)
        PutWord(frame + 1 + 2 * i, values[i]);
    frame[29] = modeByte;
    // The check is taken after the mode byte is written because it covers bytes 0..29; FrameEnd
    // lies outside it.
    frame[30] = XorCheck(frame, 30);
    frame[31] = FrameEnd;
}

} // namespace

TCommandFrame MakeCommandFrame(std::uint8_t code)
{
    // For fcMeasure (0xEE) this gives EE 02 EC 7C.
    return {code, 0x02, static_cast<std::uint8_t>(code ^ 0x02), FrameEnd};
}

std::uint8_t XorCheck(const std::uint8_t* buf, std::size_t n)
{
    std::uint8_t x = 0;
    for (std::size_t i = 0; i < n; ++i)
        x ^= buf[i];
    return x;
}

bool IsAckValid(const std::uint8_t* buf)
{
    // Only the check is tested, so an ackFailed reply is as valid as an ackOk one; the caller
    // reads the status.
    return static_cast<std::uint8_t>(buf[0] ^ buf[1]) == buf[2];
}

void EncodeParameterFrame(std::uint8_t* frame, const TParameterValues& values, int modeIndex)
{
    // A modeIndex of 0 goes out as mode byte 1.
    EncodeParameterLayout(frame, fcParameters, values, static_cast<std::uint8_t>(modeIndex + 1));
}

std::optional<TParameterDump> DecodeParameterDump(const std::uint8_t* buf)
{
    // Reads bytes 0..30 only, so buf needs at least 31 bytes.
    if (XorCheck(buf, 30) != buf[30])
        return std::nullopt;
    TParameterDump dump;
    for (std::size_t i = 0; i < ParameterCount; ++i) {
        const std::uint16_t word = GetWord(buf + 1 + 2 * i);
        // Only PwmDown is read as signed, so the word 0xFF9C gives -100 there and 65436 in any
        // other field.
        dump.values[i] = (i == PwmDownIndex) ? static_cast<std::int16_t>(word) : word;
    }
    dump.mode = buf[29];
    return dump;
}

std::optional<TMeasurement> DecodeMeasurement(const std::uint8_t* buf)
{
    // Reads bytes 0..14, so buf needs at least 15 bytes.
    if (XorCheck(buf, 14) != buf[14])
        return std::nullopt;
    TMeasurement m;
    m.distance = GetWord(buf + 1);
    m.direction = buf[3];
    m.byte4 = buf[4];
    m.temperature = buf[5];
    m.current = GetWord(buf + 6);
    for (std::size_t i = 0; i < m.reserved.size(); ++i)
        m.reserved[i] = buf[8 + i];
    return m;
}

std::size_t ReplyLength(std::uint8_t code)
{
    switch (code) {
    case fcWriteRequest:
    case fcParameters:
    case fcConnect:
    case fcDisconnect:
    case fcStart:
    case fcStoreFlash:
    case fcResetParameters:
        return AckFrameSize;
    case fcReadParameters:
        return DumpReadSize;
    case fcMeasure:
        return MeasurementFrameSize;
    default:
        return 0;
    }
}

bool IsReplyCheckValid(const std::uint8_t* buf, std::size_t len)
{
    // Chooses the check by length, not by code, so a wrong length reads the wrong bytes.
    switch (len) {
    case AckFrameSize:
        return IsAckValid(buf);
    case DumpReadSize:
        return XorCheck(buf, 30) == buf[30];
    case MeasurementFrameSize:
        return XorCheck(buf, 14) == buf[14];
    default:
        return false;
    }
}

TAckFrame MakeAckFrame(std::uint8_t code, std::uint8_t status)
{
    return {code, status, static_cast<std::uint8_t>(code ^ status)};
}

void EncodeParameterDump(std::uint8_t* frame, const TParameterValues& values, std::uint8_t modeByte)
{
    EncodeParameterLayout(frame, fcReadParameters, values, modeByte);
}

TMeasurementFrame EncodeMeasurement(const TMeasurement& m)
{
    TMeasurementFrame f{};
    f[0] = fcMeasure;
    PutWord(f.data() + 1, m.distance);
    f[3] = m.direction;
    f[4] = m.byte4;
    f[5] = m.temperature;
    PutWord(f.data() + 6, m.current);
    for (std::size_t i = 0; i < m.reserved.size(); ++i)
        f[8 + i] = m.reserved[i];
    // A measurement carries its check in byte 14 and no FrameEnd.
    f[14] = XorCheck(f.data(), 14);
    return f;
}
