// SPDX-License-Identifier: GPL-3.0-or-later
// The board's behaviour, frame by frame.
//
//   AC connect, AD disconnect, AA write request  -> ack with status 2
//   AB parameter frame: good check -> values into RAM, AB 02 A9;
//                       bad check  -> values kept,     AB 01 AA
//   CA read          -> the 32-byte dump of the RAM values (mode byte as
//                       written, byte 31 = 7C)
//   CB store         -> RAM to flash: CB 02 C9, or CB 01 CA when it fails
//   CC reset         -> flash to RAM (factory values when flash is empty):
//                       CC 02 CE, or CC 01 CD when flash cannot be read
//                       (RAM kept)
//   AE start         -> AE 02 AC, the motion starts
//   AF stop          -> the motion stops; no answer
//   EE measure       -> a 15-byte measurement
//
// The board keeps no session: every frame is answered on its own, connected
// or not, and a disconnect leaves the motion as it is.
//
// Unasked (--unsolicited) it makes a good reply of a code without doing what
// the command would do: an acknowledgement with status 2, the dump of the
// RAM values, or the next measurement, as a poll would take it.
#pragma once

#include "cutter.h"
#include "flash.h"
#include "motion.h"

#include <QString>

#include <cstdint>
#include <vector>

struct TBoardReply {
    std::vector<std::uint8_t> bytes; // empty: no answer
    QString note;                    // what the board did, for the log
};

class TBoard {
public:
    // Boots: RAM from flash, factory values when flash is empty or unreadable.
    TBoard(TFlash& flash, std::uint64_t seed, std::int64_t nowMs);

    TBoardReply Handle(const TIncomingFrame& frame, std::int64_t nowMs);
    // No answer for a code that begins no reply.
    TBoardReply Unasked(std::uint8_t code, std::int64_t nowMs);

    const TParameterDump& Ram() const { return ram_; }
    const TFlashLoad& BootLoad() const { return boot_; }
    TMotionModel& Motion() { return motion_; }

private:
    void SetRam(const TParameterDump& params);

    TFlash& flash_;
    TFlashLoad boot_;
    TParameterDump ram_;
    TMotionModel motion_;
};

// The seed of the measurement noise, derived from the board's --seed.
std::uint64_t MotionSeed(std::uint64_t seed);
