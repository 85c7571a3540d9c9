// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer.h"

#include "advspinedit.h"
#include "comport.h"
#include "ledger.h"
#include "parameterfields.h"
#include "radiogroup.h"
#include "registry.h"
#include "setpanel.h"
#include "settings.h"
#include "settingsstore.h"
#include "strtoint.h"

const QString TParameterTransfer::WriteFailedText = QStringLiteral("Parameters write have failed !");
const QString TParameterTransfer::WrittenText = QStringLiteral("Parameters have been written successfully !");
const QString TParameterTransfer::NotWrittenText = QStringLiteral("Parameters have NOT been written successfully !");
const QString TParameterTransfer::StoredText = QStringLiteral("Parameters have been stored to flash !");
const QString TParameterTransfer::StoreFailedText = QStringLiteral("Parameters store have been failed !");
const QString TParameterTransfer::ResetText = QStringLiteral("All parameters have been reset !");
const QString TParameterTransfer::ResetFailedText = QStringLiteral("Parameters have failed to reset !");
const QString TParameterTransfer::NoModeText =
    QStringLiteral("No working mode is selected: select one under \"Mode selection\" and write the parameters again.");

namespace {

// The fields a taken write changed, against the board's values before it:
// "PID P 100 -> 120, Mode Single -> Repeat"; "Parameters written again"
// when nothing changed, "Parameters written" when the board's values were
// not known.
QString WriteSummary(const std::optional<TParameterSet>& before, const TParameterSet& after)
{
    if (!before)
        return QStringLiteral("Parameters written");
    QStringList changes;
    for (std::size_t i = 0; i < pfCount; ++i) {
        if (before->texts[i] != after.texts[i])
            changes << QStringLiteral("%1 %2 -> %3")
                           .arg(TrimmedLabel(TParamField(i)), before->texts[i], after.texts[i]);
    }
    const QStringList& modes = TSetPanel::ModeItems();
    const auto modeName = [&modes](int m) { return m >= 0 && m < modes.size() ? modes[m] : QStringLiteral("-"); };
    if (before->mode != after.mode)
        changes << QStringLiteral("Mode %1 -> %2").arg(modeName(before->mode), modeName(after.mode));
    return changes.isEmpty() ? QStringLiteral("Parameters written again") : changes.join(QStringLiteral(", "));
}

} // namespace

TParameterTransfer::TParameterTransfer(TSetPanel& panel, TComPort& port, TTransferReports reports, QObject* parent)
    : QObject(parent)
    , panel_(panel)
    , port_(port)
    , reports_(std::move(reports))
{
    clock_.start();
    // A port opened anew may lead to another board, or to one that has been
    // reset; a closed or lost one answers no read and takes no frame.
    connect(&port_, &TComPort::Opened, this, [this] {
        ForgetReads();
        ForgetBoard();
    });
    connect(&port_, &TComPort::Closed, this, &TParameterTransfer::ForgetReads);
    connect(&port_, &TComPort::OnPortLost, this, &TParameterTransfer::ForgetReads);
}

TParameterSet TParameterTransfer::BoardSetOf(const TParameterValues& values, int modeIndex)
{
    TParameterSet set;
    for (std::size_t i = 0; i < pfCount; ++i) {
        const std::uint16_t word = std::uint16_t(values[i] & 0xFFFF);
        set.texts[i] = i == pfPwmDown ? QString::number(std::int16_t(word)) : QString::number(word);
    }
    set.mode = modeIndex >= 0 && modeIndex <= 2 ? modeIndex : -1;
    return set;
}

void TParameterTransfer::ReadSent(bool compare)
{
    if (!ReadInProgress())
        readsOpen_ = 0;
    ++readsOpen_;
    compare_ = compare;
    // The dispatcher's deadline for the dump, and the time its handling
    // takes once the line is quiet.
    TRequestLedger deadline;
    if (const int rate = port_.Settings().BitsPerSecond(); rate > 0)
        deadline.SetLineRate(rate);
    readUntil_ = clock_.elapsed() + deadline.DeadlineMs() + 250;
}

void TParameterTransfer::ForgetReads()
{
    readsOpen_ = 0;
    compare_ = false;
    written_.reset();
}

bool TParameterTransfer::ReadInProgress() const
{
    return readsOpen_ > 0 && clock_.elapsed() < readUntil_;
}

void TParameterTransfer::ForgetBoard()
{
    written_.reset();
    panel_.ForgetBoardSet();
}

bool TParameterTransfer::CompareWithBoard()
{
    if (ReadInProgress())
        return false;
    Send(fcReadParameters);
    ReadSent(true);
    return true;
}

void TParameterTransfer::Report(const TTransferReports::TReport& report, const QString& text)
{
    if (report)
        report(text);
}

void TParameterTransfer::Send(std::uint8_t code)
{
    const TCommandFrame frame = MakeCommandFrame(code);
    port_.Write(frame.data(), int(frame.size()));
}

void TParameterTransfer::WriteVcmClick()
{
    Send(fcWriteRequest);
}

void TParameterTransfer::ReadVcmClick()
{
    Send(fcReadParameters);
    // Whatever answers first fills the panel, a comparison's dump included.
    ReadSent(false);
}

void TParameterTransfer::SaveToFlashClick()
{
    Send(fcStoreFlash);
}

void TParameterTransfer::RstVCMClick()
{
    Send(fcResetParameters);
}

void TParameterTransfer::ShowAck(const std::uint8_t* rx, const QString& okText, const QString& failedText)
{
    if (!IsAckValid(rx))
        return;
    if (rx[1] == ackOk)
        Report(reports_.message, okText);
    else if (rx[1] == ackFailed)
        Report(reports_.message, failedText);
}

void TParameterTransfer::HandleWriteRequestAck(const std::uint8_t* rx)
{
    if (!IsAckValid(rx))
        return;
    if (rx[1] == ackFailed) {
        Report(reports_.message, WriteFailedText);
        return;
    }
    if (rx[1] != ackOk)
        return;
    try {
        SaveAndBuildParameterFrame();
    } catch (const EParameterError& e) {
        Report(reports_.box, QString::fromUtf8(e.what()));
        return;
    } catch (const ERegistryException& e) {
        // The store could not keep the values: they are not sent either, so
        // the board never holds values that the next start would not show.
        Report(reports_.error, QString::fromUtf8(e.what()));
        return;
    }
    // What the board will hold is what a dump of this frame reads.
    const auto sent = DecodeParameterDump(frame_.data());
    port_.Write(frame_.data(), int(frame_.size()));
    if (sent)
        written_ = BoardSetOf(sent->values, sent->mode - 1);
}

void TParameterTransfer::HandleParametersAck(const std::uint8_t* rx)
{
    ShowAck(rx, WrittenText, NotWrittenText);
    if (!IsAckValid(rx) || (rx[1] != ackOk && rx[1] != ackFailed))
        return;
    // Taken: the board holds what it was sent. Refused: it kept what it had.
    if (rx[1] == ackOk && written_) {
        if (reports_.written)
            reports_.written(WriteSummary(panel_.BoardSet(), *written_));
        panel_.SetBoardSet(*written_);
    }
    written_.reset();
}

void TParameterTransfer::HandleStoreFlashAck(const std::uint8_t* rx)
{
    ShowAck(rx, StoredText, StoreFailedText);
}

void TParameterTransfer::HandleResetAck(const std::uint8_t* rx)
{
    ShowAck(rx, ResetText, ResetFailedText);
}

void TParameterTransfer::HandleParameterDump(const std::uint8_t* rx)
{
    // The dump answers the oldest open read.
    const bool compare = compare_;
    compare_ = false;
    if (readsOpen_ > 0)
        --readsOpen_;
    const auto dump = DecodeParameterDump(rx);
    if (!dump)
        return;
    // The decoder gives every word unsigned except PwmDown's, which is signed.
    // The board echoes the mode byte it was sent: 1, 2, 3 for the three items.
    // Any other byte says nothing about the mode and leaves the selection.
    const TParameterSet board = BoardSetOf(dump->values, dump->mode - 1);
    if (!compare)
        panel_.ApplySet(board);
    panel_.SetBoardSet(board);
}

void TParameterTransfer::SaveAndBuildParameterFrame()
{
    // Every field is converted before anything is stored or sent.
    TParameterValues values{};
    for (std::size_t i = 0; i < pfCount; ++i) {
        const QString text = panel_.Field(TParamField(i)).Text();
        const auto v = TryStrToInt(text);
        if (!v)
            throw EParameterError(QStringLiteral("%1: %2.").arg(TrimmedLabel(TParamField(i)), NotAnIntegerText(text)));
        values[i] = *v;
    }
    const int mode = panel_.Mode().ItemIndex();
    if (mode < 0)
        throw EParameterError(NoModeText);

    TStoreOperation op(panel_.window());
    const QString& key = Store::ParameterKey;
    for (std::size_t i = 0; i < pfCount; ++i) {
        const QString name = QString::fromLatin1(ParamFields()[i].storeName);
        if (i == pfPwmDown)
            WriteSetting(key, name, QString::number(static_cast<std::int16_t>(values[i] & 0xFFFF)));
        else
            WriteSetting(key, name, panel_.Field(TParamField(i)).Text());
    }
    WriteSetting(key, Store::ModeName, QString::number(mode));
    // The fifteen values go into the store together, or not at all.
    op.Commit();

    EncodeParameterFrame(frame_.data(), values, mode);
}
