// SPDX-License-Identifier: GPL-3.0-or-later
#include "shaper.h"

#include "codec.h"

#include <algorithm>
#include <cmath>

TReplyShaper::TReplyShaper(const TFaultOptions& options, std::uint64_t seed) : options_(options), rng_(seed) {}

bool TReplyShaper::StrayBefore(std::uint8_t code)
{
    if (options_.stray < 0)
        return false;
    if (!options_.strayCodes.empty() &&
        std::find(options_.strayCodes.begin(), options_.strayCodes.end(), code) == options_.strayCodes.end())
        return false;
    // A sure stray draws nothing, so that the other faults stay as without it.
    return options_.strayChance >= 1 || rng_.Chance(options_.strayChance);
}

// The random draws happen in a fixed order (drop, corrupt, noise, stray, split, gaps), and a drop
// returns before any other, so a lost reply queues nothing and gets no stray byte.
TReplyShaper::TShaped TReplyShaper::Push(const std::vector<std::uint8_t>& reply, std::int64_t nowUs)
{
    TShaped shaped;
    if (reply.empty())
        return shaped;
    if (options_.drop > 0 && rng_.Chance(options_.drop)) {
        shaped.dropped = true;
        return shaped;
    }

    std::vector<std::uint8_t> bytes = reply;
    // A reply of ParameterFrameSize bytes gets no FrameEnd appended.
    if (options_.terminator && reply.size() != ParameterFrameSize)
        bytes.push_back(FrameEnd);
    if (options_.corrupt > 0 && rng_.Chance(options_.corrupt)) {
        // The byte to flip is chosen within the reply's own length, before the noise and stray
        // bytes are put in front. So an added terminator is never flipped, and flippedByte indexes
        // the reply as built.
        shaped.flippedByte = int(rng_.Range(0, std::int64_t(reply.size()) - 1));
        shaped.flippedBit = int(rng_.Range(0, 7));
        bytes[std::size_t(shaped.flippedByte)] ^= std::uint8_t(1u << shaped.flippedBit);
    }
    if (options_.noise > 0 && rng_.Chance(options_.noise)) {
        shaped.noiseBytes = int(rng_.Range(1, 3));
        std::vector<std::uint8_t> stray(std::size_t(shaped.noiseBytes));
        for (auto& b : stray)
            b = std::uint8_t(rng_.Next() & 0xFF);
        bytes.insert(bytes.begin(), stray.begin(), stray.end());
    }
    if (StrayBefore(reply[0])) {
        shaped.stray = true;
        bytes.insert(bytes.begin(), std::uint8_t(options_.stray));
    }

    // Where the pieces begin: cut points between bytes.
    std::vector<std::size_t> cuts;
    if (options_.split && bytes.size() >= 2) {
        // Pieces run from 2 to at most the byte count, so a 2-byte reply always splits at 1. There
        // are always enough distinct cuts from 1 to size-1, so the loop ends.
        const auto pieces = std::size_t(rng_.Range(2, std::min<std::int64_t>(4, std::int64_t(bytes.size()))));
        while (cuts.size() < pieces - 1) {
            const auto at = std::size_t(rng_.Range(1, std::int64_t(bytes.size()) - 1));
            if (std::find(cuts.begin(), cuts.end(), at) == cuts.end())
                cuts.push_back(at);
        }
        std::sort(cuts.begin(), cuts.end());
        shaped.pieces = int(pieces);
    }

    // A reply starts no earlier than its delay and no earlier than the last queued byte; each
    // later piece starts 2 to 30 ms after the previous byte's time.
    std::int64_t pieceUs = std::max(nowUs + std::int64_t(options_.delayMs) * 1000, lastDueUs_);
    std::size_t nextCut = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (nextCut < cuts.size() && cuts[nextCut] == i) {
            ++nextCut;
            pieceUs = lastDueUs_ + rng_.Range(SplitGapMinMs, SplitGapMaxMs) * 1000;
        }
        std::int64_t due = pieceUs;
        // At 9600 baud a character takes about 1,041.7 µs. Each byte is due when its character
        // ends, rounded up, so 32 bytes take about 33,334 µs.
        if (options_.baudPace) {
            const double start = std::max(double(pieceUs), lineFreeUs_);
            lineFreeUs_ = start + CharacterUs();
            due = std::int64_t(std::ceil(lineFreeUs_));
        }
        // Due times never decrease, which lets TakeDue stop at the first byte that is not yet due.
        due = std::max(due, lastDueUs_);
        lastDueUs_ = due;
        queue_.push_back({due, bytes[i]});
    }
    return shaped;
}

std::vector<std::uint8_t> TReplyShaper::TakeDue(std::int64_t nowUs)
{
    std::vector<std::uint8_t> out;
    while (!queue_.empty() && queue_.front().dueUs <= nowUs) {
        out.push_back(queue_.front().byte);
        queue_.pop_front();
    }
    return out;
}
