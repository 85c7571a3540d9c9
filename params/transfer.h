// SPDX-License-Identifier: GPL-3.0-or-later
// Moving the motor parameters between the panel and the board.
//
// Write: WriteVcmClick sends the write request; when the board accepts it
// (170 with ackOk) the panel is checked, stored and sent as the 32-byte
// parameter frame; the board's 171 tells whether it took the values.
// Read: ReadVcmClick asks for the dump (202), which fills the panel.
// SaveToFlashClick and RstVCMClick ask the board to store its parameters in
// flash or to reset them from flash; 203 and 204 tell how that went.
//
// Panel and board: a dump and a write the board took (171 with ackOk) tell
// the panel the board's values, so that it marks every field that differs
// from them (TSetPanel). A dump from the Read button also fills the panel,
// so nothing differs afterwards; CompareWithBoard asks for the same dump but
// leaves the fields as they are, so that it marks what the operator has
// changed. After a write the board's values are the words it was sent, as a
// dump would give them back (a text over 16 bits is marked with what the
// board made of it). The board's values stay known while the port is closed
// or lost, and are forgotten when it opens again or on ForgetBoard() (a new
// connect).
//
// Every acknowledgement is tested (byte 2 == byte 0 XOR byte 1) and only
// ackOk and ackFailed have an effect; a dump is taken only when its check
// byte matches. Texts of outcomes go to the transient message window.
#pragma once

#include "codec.h"
#include "paramfile.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

class TComPort;
class TSetPanel;

// A panel that cannot be written: the text names the field and quotes it, or
// asks for a working mode.
class EParameterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit EParameterError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// How the transfer tells the operator what happened.
struct TTransferReports {
    using TReport = std::function<void(const QString&)>;
    // The transient message window: the board's answers to the commands.
    TReport message;
    // A modal box: the panel cannot be written (a field that is not a whole
    // number, no mode selected).
    TReport box;
    // The standard error box: the store could not keep the values.
    TReport error;
    // The board took a parameter write; the text names the fields that
    // changed ("PID P 100 -> 120"), or says the values were written again.
    TReport written;
};

class TParameterTransfer : public QObject {
    Q_OBJECT
public:
    TParameterTransfer(TSetPanel& panel, TComPort& port, TTransferReports reports, QObject* parent = nullptr);

    // The command buttons. A failing port write throws.
    void WriteVcmClick();
    void ReadVcmClick();
    void SaveToFlashClick();
    void RstVCMClick();

    // "Compare with board": asks for the dump as ReadVcmClick does; the dump
    // that answers marks the fields that differ from the board and changes
    // none. Returns false, sending nothing, while a read is in progress (a
    // dump asked for and neither answered nor overdue). A failing port write
    // throws.
    bool CompareWithBoard();
    bool ReadInProgress() const;
    // The board's values are no longer known (a new connect); the marks go.
    void ForgetBoard();

    // The values the board holds after a dump or after the words of `values`
    // were written: the texts a dump shows (unsigned 16-bit words, PWM down
    // signed) and the mode index (-1 for a mode byte that names none).
    static TParameterSet BoardSetOf(const TParameterValues& values, int modeIndex);

    // The replies, given the receive buffer with the reply at byte 0.
    void HandleWriteRequestAck(const std::uint8_t* rx);
    void HandleParametersAck(const std::uint8_t* rx);
    void HandleParameterDump(const std::uint8_t* rx);
    void HandleStoreFlashAck(const std::uint8_t* rx);
    void HandleResetAck(const std::uint8_t* rx);

    // Converts all fourteen fields and checks the mode; throws EParameterError
    // before anything is stored when one fails. Then stores the fifteen values
    // (the texts as typed, "PWM down" as the signed 16-bit value, the mode
    // index) and builds the parameter frame in Frame().
    void SaveAndBuildParameterFrame();

    // The parameter frame's own buffer, reused by every build.
    const TParameterFrame& Frame() const { return frame_; }

    static const QString WriteFailedText;     // "Parameters write have failed !"
    static const QString WrittenText;         // "Parameters have been written successfully !"
    static const QString NotWrittenText;      // "Parameters have NOT been written successfully !"
    static const QString StoredText;          // "Parameters have been stored to flash !"
    static const QString StoreFailedText;     // "Parameters store have been failed !"
    static const QString ResetText;           // "All parameters have been reset !"
    static const QString ResetFailedText;     // "Parameters have failed to reset !"
    static const QString NoModeText;

private:
    void Send(std::uint8_t code);
    static void Report(const TTransferReports::TReport& report, const QString& text);
    // Shows okText or failedText for an accepted acknowledgement.
    void ShowAck(const std::uint8_t* rx, const QString& okText, const QString& failedText);
    // A dump was asked for.
    void ReadSent(bool compare);
    // The port opened, closed or was lost: no read is open any more.
    void ForgetReads();

    TSetPanel& panel_;
    TComPort& port_;
    TTransferReports reports_;
    TParameterFrame frame_{};
    // The board's values once the frame on its way is acknowledged.
    std::optional<TParameterSet> written_;
    // Reads asked for and not yet answered, until readUntil_ on clock_.
    int readsOpen_ = 0;
    qint64 readUntil_ = 0;
    // The oldest open read is a comparison.
    bool compare_ = false;
    QElapsedTimer clock_;
};
