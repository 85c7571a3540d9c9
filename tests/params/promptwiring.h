// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter layer wired to the dialog seam as the main window wires it,
// so that what it tells the operator lands in the recording prompt.
#pragma once

#include "comport.h"
#include "prompt.h"
#include "settings.h"
#include "settingsstore.h"
#include "setpanel.h"
#include "transfer.h"

#include <QWidget>

#include <functional>

inline TTransferReports PromptReports(std::function<void(const QString&)> message)
{
    TTransferReports r;
    r.message = std::move(message);
    r.box = [](const QString& text) { Prompt().Message(nullptr, text); };
    r.error = [](const QString& text) { Prompt().Error(nullptr, text); };
    return r;
}

// A settings key that cannot be opened is told in a message box, for the
// life of the object.
struct TKeyFailuresToPrompt {
    TKeyFailuresToPrompt()
    {
        SetKeyFailureReporter([](QObject*, const QString& text) { Prompt().Message(nullptr, text); });
    }
    ~TKeyFailuresToPrompt() { SetKeyFailureReporter({}); }
};

// The start-up load with its problems in one error box.
inline void LoadParametersShowingProblems(TSetPanel& panel, TComPort& port)
{
    ShowProblems(panel.window(), LoadParameters(panel, port));
}
