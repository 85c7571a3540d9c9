// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter panel, the four parameter commands and the start-up load
// and close-time store of the settings.
#include "mainform.h"

#include "advpanel.h"
#include "codec.h"
#include "prompt.h"
#include "recorder.h"
#include "setpanel.h"
#include "settingsstore.h"
#include "syscolors.h"
#include "transfer.h"
#include "vrshadowbutton.h"

// Needs Measure and the four command buttons already made: the frame is parented on Measure and
// the buttons are connected below. It then makes the transfer object, gives the dispatcher five
// parameter reply handlers and wires the buttons.
void TMainForm::BuildParameterPanel()
{
    SetPanelFrame = new TAdvPanel(Measure);
    SetPanelFrame->setObjectName(QStringLiteral("SetPanelFrame"));
    SetPanelFrame->setGeometry(991, 2, 341, 681);
    SetPanelFrame->SetFaceColor(VrColor(clSilver));
    SetPanelFrame->SetCaptionHeight(30);
    SetPanelFrame->SetCaptionColor(VrColor(clGreen));
    SetPanelFrame->SetCaption(QStringLiteral("Voice control motor  parameters"));
    SetPanelFrame->SetCaptionTextColor(clHighlightText());
    SetPanelFrame->SetCaptionFont(PixelFont(QStringLiteral("Tahoma"), 19));
    SetPanelFrame->SetIndent(5);

    // Sits under the 30-pixel caption: 30 plus 651 fills the frame's 681.
    SetPanel = new TSetPanel(SetPanelFrame);
    SetPanel->setObjectName(QStringLiteral("SetPanel"));
    SetPanel->setGeometry(0, 30, 341, 651);

    // Plain notes go to the transient message window. Boxes and errors go through replyBoxes_, not
    // linkBoxes_. An accepted write is re-emitted as ParametersWritten, which the trend marks.
    TTransferReports reports;
    reports.message = [this](const QString& text) { ShowTransientMessage(text); };
    reports.box = [this](const QString& text) { replyBoxes_.Show([&] { Prompt().Message(this, text); }); };
    reports.error = [this](const QString& text) { replyBoxes_.Show([&] { Prompt().Error(this, text); }); };
    reports.written = [this](const QString& summary) { emit ParametersWritten(summary); };
    transfer_ = std::make_unique<TParameterTransfer>(*SetPanel, ComPort1, std::move(reports));
    // The handlers reach the object transfer_ owns, so transfer_ must live as long as the
    // dispatcher can call them.
    TParameterTransfer& t = *transfer_;
    TReplyDispatcher& d = Dispatcher();
    d.SetHandler(fcWriteRequest, [&t](std::uint8_t* rx) { t.HandleWriteRequestAck(rx); });
    d.SetHandler(fcParameters, [&t](std::uint8_t* rx) { t.HandleParametersAck(rx); });
    d.SetHandler(fcReadParameters, [&t](std::uint8_t* rx) { t.HandleParameterDump(rx); });
    d.SetHandler(fcStoreFlash, [&t](std::uint8_t* rx) { t.HandleStoreFlashAck(rx); });
    d.SetHandler(fcResetParameters, [&t](std::uint8_t* rx) { t.HandleResetAck(rx); });

    // Each click runs under Guarded, as the tool bar's buttons do.
    connect(WriteVcm, &QAbstractButton::clicked, this, [this, &t] { Guarded(this, [&t] { t.WriteVcmClick(); }); });
    connect(ReadVcm, &QAbstractButton::clicked, this, [this, &t] { Guarded(this, [&t] { t.ReadVcmClick(); }); });
    connect(SaveToFlash, &QAbstractButton::clicked, this, [this, &t] { Guarded(this, [&t] { t.SaveToFlashClick(); }); });
    connect(RstVCM, &QAbstractButton::clicked, this, [this, &t] { Guarded(this, [&t] { t.RstVCMClick(); }); });
}

// Needs SetPanel built. The saved settings fill the panel and the port, and the problems
// LoadParameters returns go to ShowProblems.
void TMainForm::FormCreate()
{
    ShowProblems(this, LoadParameters(*SetPanel, ComPort1));
}

// StopRecording does nothing when no recording runs. The port's settings are then stored for the
// next start.
void TMainForm::FormClose()
{
    StopRecording();
    ComPort1.StoreSettings(stRegistry, Store::ComPortPath);
}
