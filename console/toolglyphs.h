// SPDX-License-Identifier: GPL-3.0-or-later
// The 32 x 32 glyphs of the recording and service buttons of the tool bar,
// shown from PNG pictures in the resources like the other glyphs
// (glyphs.h); DrawToolGlyph is the drawing they are made from.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

enum TToolGlyph {
    tgRecord,     // a red dot
    tgRecording,  // the red dot in a ring: a recording runs
    tgParamOpen,  // a folder with a slider
    tgParamSave,  // a disk with a slider
    tgCompare,    // two columns and a "not equal" sign
    tgMonitor,    // a screen with hex bytes
};

QIcon ToolGlyphIcon(TToolGlyph glyph);

QPixmap DrawToolGlyph(TToolGlyph glyph, bool enabled);
// The file name of a glyph's picture in console/images/.
QString ToolGlyphFileName(TToolGlyph glyph, bool enabled);
