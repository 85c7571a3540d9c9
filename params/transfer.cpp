// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer.h"

#include "advspinedit.h"
#include "comport.h"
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

TParameterTransfer::TParameterTransfer(TSetPanel& panel, TComPort& port, TTransferReports reports, QObject* parent)
    : QObject(parent)
    , panel_(panel)
    , port_(port)
    , reports_(std::move(reports))
{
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
    port_.Write(frame_.data(), int(frame_.size()));
}

void TParameterTransfer::HandleParametersAck(const std::uint8_t* rx)
{
    ShowAck(rx, WrittenText, NotWrittenText);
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
    const auto dump = DecodeParameterDump(rx);
    if (!dump)
        return;
    // The decoder gives every word unsigned except PwmDown's, which is signed.
    for (std::size_t i = 0; i < pfCount; ++i)
        panel_.Field(TParamField(i)).SetText(QString::number(dump->values[i]));
    // The board echoes the mode byte it was sent: 1, 2, 3 for the three items.
    // Any other byte says nothing about the mode and leaves the selection.
    if (dump->mode >= 1 && dump->mode <= 3)
        panel_.Mode().SetItemIndex(dump->mode - 1);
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
