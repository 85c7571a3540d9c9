// SPDX-License-Identifier: GPL-3.0-or-later
// The tool bar's 32 x 32 glyphs, the logo and the program icon, drawn in
// code so the console carries no picture files.
#pragma once

#include <QIcon>
#include <QPixmap>

enum TGlyph { gOpen, gSaveAs, gSave, gPrint, gExport, gSetup, gAbout };

QPixmap GlyphPixmap(TGlyph glyph, bool enabled = true);
QIcon GlyphIcon(TGlyph glyph);
QPixmap LogoPixmap(const QSize& size);
QIcon ProgramIcon();
