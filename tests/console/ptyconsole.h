// SPDX-License-Identifier: GPL-3.0-or-later
// A main window whose port is a real pseudo-terminal played by the test,
// with the prompt seam recording every box.
#pragma once

#include "mainform.h"
#include "ptyboard.h"
#include "recordingprompt.h"
#include "vrshadowbutton.h"

#include <QTest>

struct TPtyConsole {
    TPromptGuard prompt;
    TPtyBoard board;
    TMainForm form;

    TPtyConsole()
    {
        TComPortSettings s = form.ComPort1.Settings();
        s.port = board.Path();
        form.ComPort1.SetSettings(s);
        prompt->Clear();
    }

    // Connect pressed and acknowledged; what the board was sent is taken.
    void Connected()
    {
        form.Connect->click();
        QVERIFY(board.WaitFor(Hex("AC 02 AE 7C")));
        board.Send(Hex("AC 02 AE"));
        QTRY_COMPARE(form.Connect->text(), QStringLiteral("Connected"));
        board.Take();
    }
};
