// SPDX-License-Identifier: GPL-3.0-or-later
// The 32 x 32 glyphs of the recording and service buttons of the tool bar.
#pragma once

#include <QIcon>

enum TToolGlyph {
    tgRecord,     // a red dot
    tgRecording,  // the red dot in a ring: a recording runs
    tgParamOpen,  // a folder with a slider
    tgParamSave,  // a disk with a slider
    tgCompare,    // two columns and a "not equal" sign
    tgMonitor,    // a screen with hex bytes
};

QIcon ToolGlyphIcon(TToolGlyph glyph);
