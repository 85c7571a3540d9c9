// SPDX-License-Identifier: GPL-3.0-or-later
#include "cutter.h"

#include <algorithm>

// These nine codes open a 4-byte command frame. fcParameters is not among them and gets its own
// branch in Extract.
bool TCommandCutter::IsCommandCode(std::uint8_t code)
{
    switch (code) {
    case fcWriteRequest:
    case fcConnect:
    case fcDisconnect:
    case fcStart:
    case fcStop:
    case fcReadParameters:
    case fcStoreFlash:
    case fcResetParameters:
    case fcMeasure:
        return true;
    default:
        return false;
    }
}

void TCommandCutter::Feed(const std::uint8_t* data, std::size_t n, std::int64_t nowMs)
{
    if (n == 0)
        return;
    // Bytes that went stale before these arrived must not be completed by
    // them: a frame cut off by a glitch is not glued to the next one. Whole
    // frames among them are kept.
    if (!buf_.Empty() && buf_.QuietFor(nowMs, StaleMs)) {
        // With stale set, Extract returns false only once the buffer is empty, so the new bytes
        // start from an empty buffer.
        TIncomingFrame frame;
        while (Extract(frame, true))
            ready_.push_back(frame);
    }
    buf_.Append(data, n, nowMs);
    skipped_ += buf_.Bound(MaxPending);
}

void TCommandCutter::Skip(std::size_t n)
{
    // Dropped bytes are tallied for TakeSkipped.
    skipped_ += buf_.DropFront(n);
}

bool TCommandCutter::Next(TIncomingFrame& frame, std::int64_t nowMs)
{
    // Frames rescued by Feed arrived before anything left in the buffer, so they go out first.
    if (!ready_.empty()) {
        frame = ready_.front();
        ready_.pop_front();
        return true;
    }
    return Extract(frame, buf_.QuietFor(nowMs, StaleMs));
}

bool TCommandCutter::Extract(TIncomingFrame& frame, bool stale)
{
    while (!buf_.Empty()) {
        const std::uint8_t code = buf_[0];
        if (IsCommandCode(code)) {
            // A head shorter than code, 02 and check may still be completed by later bytes. It is
            // dropped by one byte only once it has gone stale.
            if (buf_.Size() < 3) {
                if (!stale)
                    return false;
                Skip(1);
                continue;
            }
            // On a bad second or check byte, dropping just the first byte lets a real frame
            // starting at the next byte still be found.
            if (buf_[1] != 0x02 || buf_[2] != std::uint8_t(code ^ 0x02)) {
                Skip(1);
                continue;
            }
            std::size_t used = 3;
            // With exactly three bytes the frame is taken at once. A terminator arriving later
            // begins no frame and is skipped.
            if (buf_.Size() > 3 && buf_[3] == FrameEnd)
                used = 4;
            frame = TIncomingFrame{};
            frame.code = code;
            frame.bytes[0] = code;
            frame.bytes[1] = 0x02;
            frame.bytes[2] = std::uint8_t(code ^ 0x02);
            frame.bytes[3] = FrameEnd;
            buf_.DropFront(used);
            return true;
        }
        if (code == fcParameters) {
            if (buf_.Size() < ParameterFrameSize - 1) {
                if (!stale)
                    return false;
                Skip(1);
                continue;
            }
            TParameterFrame f{};
            std::copy_n(buf_.Data(), ParameterFrameSize - 1, f.begin());
            // The check is the XOR of bytes 0 through 29, compared with byte 30.
            const bool checkOk = XorCheck(f.data(), 30) == f[30];
            std::size_t used = ParameterFrameSize - 1;
            if (checkOk) {
                // With a good check the frame does not wait for its terminator and takes it only
                // if it is already there.
                if (buf_.Size() >= ParameterFrameSize && buf_[ParameterFrameSize - 1] == FrameEnd)
                    used = ParameterFrameSize;
            } else {
                // A bad check counts as a damaged parameter frame only when its
                // terminator sits where it belongs; otherwise the 171 was noise.
                if (buf_.Size() < ParameterFrameSize) {
                    if (!stale)
                        return false;
                    Skip(1);
                    continue;
                }
                if (buf_[ParameterFrameSize - 1] != FrameEnd) {
                    Skip(1);
                    continue;
                }
                used = ParameterFrameSize;
            }
            // The frame handed out always ends in the terminator, whether or not one was consumed.
            f[ParameterFrameSize - 1] = FrameEnd;
            frame = TIncomingFrame{};
            frame.code = fcParameters;
            frame.checkOk = checkOk;
            frame.bytes = f;
            buf_.DropFront(used);
            return true;
        }
        // Any other leading byte, a lone 7C included, begins no frame.
        Skip(1);
    }
    return false;
}
