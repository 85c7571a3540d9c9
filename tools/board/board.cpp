// SPDX-License-Identifier: GPL-3.0-or-later
#include "board.h"

namespace {

// Builds an acknowledgement frame with MakeAckFrame and copies it into the byte vector that
// TBoardReply carries.
std::vector<std::uint8_t> Ack(std::uint8_t code, std::uint8_t status)
{
    const TAckFrame f = MakeAckFrame(code, status);
    return {f.begin(), f.end()};
}

// Only a load with status fsOk supplies the boot parameters. A missing or unreadable flash boots
// with factory values.
TParameterDump BootParameters(const TFlashLoad& load)
{
    return load.status == fsOk ? load.params : FactoryParameters();
}

} // namespace

// This is stream 1 of the board's seed; boardapp.cpp gives streams 2 and 3 to the reply shaper and
// the noise, so each of the three draws from a different stream number.
std::uint64_t MotionSeed(std::uint64_t seed)
{
    return StreamSeed(seed, 1);
}

// The initialisers depend on one another: ram_ is built from boot_, and motion_ from ram_. The
// member declaration order in board.h must keep that order.
TBoard::TBoard(TFlash& flash, std::uint64_t seed, std::int64_t nowMs)
    : flash_(flash), boot_(flash.Load()), ram_(BootParameters(boot_)), motion_(MotionSeed(seed), ram_, nowMs)
{
}

// Every change to RAM after boot comes through here, so the motion model always gets the
// parameters that ram_ holds.
void TBoard::SetRam(const TParameterDump& params)
{
    ram_ = params;
    motion_.SetParameters(ram_);
}

TBoardReply TBoard::Handle(const TIncomingFrame& frame, std::int64_t nowMs)
{
    TBoardReply r;
    switch (frame.code) {
    case fcConnect:
        r.bytes = Ack(fcConnect, ackOk);
        r.note = QStringLiteral("connect");
        break;
    case fcDisconnect:
        r.bytes = Ack(fcDisconnect, ackOk);
        r.note = QStringLiteral("disconnect");
        break;
    case fcWriteRequest:
        r.bytes = Ack(fcWriteRequest, ackOk);
        r.note = QStringLiteral("write request");
        break;
    case fcParameters: {
        // A frame whose check failed is not decoded. A decode that yields nothing is treated the
        // same way: the board acknowledges with a failure and keeps its RAM.
        const auto dump = frame.checkOk ? DecodeParameterDump(frame.bytes.data()) : std::nullopt;
        if (dump) {
            SetRam(*dump);
            r.bytes = Ack(fcParameters, ackOk);
            r.note = QStringLiteral("parameters taken into RAM");
        } else {
            r.bytes = Ack(fcParameters, ackFailed);
            r.note = QStringLiteral("parameter frame with a bad check: values kept");
        }
        break;
    }
    case fcReadParameters: {
        // The read reply is the raw parameter dump built from ram_, not an acknowledgement.
        r.bytes.resize(ParameterFrameSize);
        EncodeParameterDump(r.bytes.data(), ram_.values, ram_.mode);
        r.note = QStringLiteral("read parameters");
        break;
    }
    case fcStoreFlash: {
        QString error;
        if (flash_.Save(ram_, error)) {
            r.bytes = Ack(fcStoreFlash, ackOk);
            r.note = QStringLiteral("stored to flash");
        } else {
            r.bytes = Ack(fcStoreFlash, ackFailed);
            r.note = QStringLiteral("flash store failed: %1").arg(error);
        }
        break;
    }
    case fcResetParameters: {
        // Reset reads the flash again now and does not use the load from boot. fsMissing gives
        // factory values; any other status other than fsOk leaves RAM as it is and fails the
        // acknowledgement.
        const TFlashLoad load = flash_.Load();
        if (load.status == fsOk) {
            SetRam(load.params);
            r.bytes = Ack(fcResetParameters, ackOk);
            r.note = QStringLiteral("reset from flash");
        } else if (load.status == fsMissing) {
            SetRam(FactoryParameters());
            r.bytes = Ack(fcResetParameters, ackOk);
            r.note = QStringLiteral("reset to factory values (flash empty)");
        } else {
            r.bytes = Ack(fcResetParameters, ackFailed);
            r.note = QStringLiteral("reset failed, flash unreadable: %1").arg(load.error);
        }
        break;
    }
    case fcStart:
        motion_.Start(nowMs);
        r.bytes = Ack(fcStart, ackOk);
        r.note = QStringLiteral("start");
        break;
    case fcStop:
        motion_.Stop(nowMs);
        // The reply bytes stay empty, which tells the caller to send nothing.
        r.note = QStringLiteral("stop (no answer)");
        break;
    case fcMeasure: {
        const TMeasurementFrame f = EncodeMeasurement(motion_.Sample(nowMs));
        r.bytes.assign(f.begin(), f.end());
        r.note = QStringLiteral("measure");
        break;
    }
    // An unknown code gets no answer, only the note for the log.
    default:
        r.note = QStringLiteral("unknown frame");
        break;
    }
    return r;
}

// Dumps and measurements are made as Handle makes them, but no command is carried out. Any other
// code whose reply has the length of an acknowledgement gets an ok acknowledgement; a code with
// any other reply length gets no bytes.
TBoardReply TBoard::Unasked(std::uint8_t code, std::int64_t nowMs)
{
    TBoardReply r;
    if (code == fcReadParameters) {
        r.bytes.resize(ParameterFrameSize);
        EncodeParameterDump(r.bytes.data(), ram_.values, ram_.mode);
        r.note = QStringLiteral("unasked dump");
    } else if (code == fcMeasure) {
        const TMeasurementFrame f = EncodeMeasurement(motion_.Sample(nowMs));
        r.bytes.assign(f.begin(), f.end());
        r.note = QStringLiteral("unasked measurement");
    } else if (ReplyLength(code) == AckFrameSize) {
        r.bytes = Ack(code, ackOk);
        r.note = QStringLiteral("unasked acknowledgement");
    } else {
        // The code is shown as two hex digits, with a leading zero where needed.
        r.note = QStringLiteral("no reply begins with %1").arg(code, 2, 16, QLatin1Char('0'));
    }
    return r;
}
