// SPDX-License-Identifier: GPL-3.0-or-later
// A small deterministic random stream (splitmix64). The same seed gives the
// same numbers on every machine and with every standard library, which the
// standard distributions do not promise.
#pragma once

#include <cstdint>

class TRandom {
public:
    explicit TRandom(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1).
    double Uniform() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }

    // Uniform in [-1, 1).
    double Symmetric() { return 2.0 * Uniform() - 1.0; }

    // Uniform integer in [lo, hi].
    std::int64_t Range(std::int64_t lo, std::int64_t hi)
    {
        if (hi <= lo)
            return lo;
        const auto span = std::uint64_t(hi - lo) + 1;
        return lo + std::int64_t(Next() % span);
    }

    // True with probability p (p <= 0 never, p >= 1 always); always draws one number.
    bool Chance(double p)
    {
        const double u = Uniform();
        return u < p;
    }

private:
    std::uint64_t state_;
};

// Independent streams for the parts of the board that draw numbers, so that
// turning a fault on does not change the measurement noise.
inline std::uint64_t StreamSeed(std::uint64_t seed, std::uint64_t salt)
{
    TRandom r(seed ^ (salt * 0xD1B54A32D192ED03ull));
    return r.Next();
}
