// SPDX-License-Identifier: GPL-3.0-or-later
// The reply framer and the codec's decoders on arbitrary byte streams: no
// crash, every frame handed out is whole and carries a good check, the kept
// bytes stay bounded.
#include "codec.h"
#include "framer.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TReplyFramer framer;
    TReply reply;
    std::int64_t now = 0;
    std::size_t i = 0;
    while (i < size) {
        // The first byte of each chunk sets its length and the time step.
        const std::uint8_t control = data[i++];
        const std::size_t n = std::min<std::size_t>(size - i, std::size_t(control & 0x3F));
        now += (control >> 6) * 40;
        framer.Feed(data + i, n, now);
        i += n;
        while (framer.Next(reply, now)) {
            const std::vector<std::uint8_t>& frame = reply.bytes;
            const std::size_t len = ReplyLength(frame[0]);
            if (len == 0 || frame.size() != len || !IsReplyCheckValid(frame.data(), len))
                std::abort();
            if (len == MeasurementFrameSize && !DecodeMeasurement(frame.data()))
                std::abort();
            if (len == DumpReadSize && !DecodeParameterDump(frame.data()))
                std::abort();
            if (reply.atMs > now)
                std::abort();
        }
        if (framer.Pending() > TReplyFramer::MaxBurst)
            std::abort();
    }
    return 0;
}

extern "C" std::size_t TarmiskFuzzSeedCount()
{
    return 3;
}

extern "C" std::vector<std::uint8_t> TarmiskFuzzSeed(std::size_t k)
{
    std::vector<std::uint8_t> s;
    auto chunk = [&s](std::uint8_t control, const std::uint8_t* p, std::size_t n) {
        s.push_back(control);
        s.insert(s.end(), p, p + n);
    };
    const TMeasurementFrame m = EncodeMeasurement({4660, 1, 25, 1000, 0, {}});
    TParameterFrame dump{};
    EncodeParameterDump(dump.data(), {5000, 1000, 200, 100, 300, 150, 300, 150, 10, 2, 1, 900, -100, 2000}, 3);
    const TAckFrame ack = MakeAckFrame(fcConnect, ackOk);
    switch (k) {
    case 0:
        chunk(std::uint8_t(m.size()), m.data(), m.size());
        chunk(3, ack.data(), 3);
        break;
    case 1:
        chunk(0x40 | 12, dump.data(), 12);
        chunk(0x40 | 20, dump.data() + 12, 20);
        break;
    default:
        chunk(0xC0 | 2, ack.data(), 2);
        chunk(0xC0 | 15, m.data(), 15);
        break;
    }
    return s;
}
