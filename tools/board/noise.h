// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes of --pure-noise: once START is answered the board sends nothing
// but uniformly random bytes, drawn from its seed, as a line that carries
// only noise.
//
// At a fixed rate (a number, or "line": the line rate at 10 bits a
// character) the bytes are spread evenly in time: the board asks every
// millisecond or so how many are due and sends just those. At "max" it sends
// as fast as the pseudo-terminal takes them, at most MaxChunk at a time.
//
// Plain C++: time is passed in by the caller (a monotonic clock in µs).
#pragma once

#include "random.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct TPureNoiseOptions {
    enum TRate {
        nrOff,
        nrFixed, // bytesPerS
        nrLine,  // the line rate / 10
        nrMax,   // as fast as the line takes them
    };
    TRate rate = nrOff;
    double bytesPerS = 0;

    // The highest fixed rate: the line's own pace at 4000000 baud is a tenth.
    static constexpr double MaxBytesPerS = 4.0e6;
};

class TNoiseSource {
public:
    // At most this much at once: a longer pause of the board is not made up
    // for with a lump.
    static constexpr std::size_t MaxChunk = 4096;

    explicit TNoiseSource(std::uint64_t seed) : rng_(seed) {}

    // The pace begins at nowUs: nothing is due yet.
    void Begin(std::int64_t nowUs)
    {
        lastUs_ = nowUs;
        owed_ = 0;
    }

    // How many bytes are due at nowUs at bytesPerS since the last call
    // (or Begin), at most MaxChunk.
    std::size_t Due(std::int64_t nowUs, double bytesPerS);

    // Appends the next n bytes of the stream to out. The stream does not
    // depend on how it is taken: the same seed gives the same bytes.
    void Fill(std::size_t n, std::vector<std::uint8_t>& out);

private:
    TRandom rng_;
    std::uint64_t word_ = 0;
    int left_ = 0; // bytes of word_ not yet handed out
    std::int64_t lastUs_ = 0;
    double owed_ = 0; // the fraction of a byte due and not yet sent
};
