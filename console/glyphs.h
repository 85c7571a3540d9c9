// SPDX-License-Identifier: GPL-3.0-or-later
// The tool bar's 32 x 32 glyphs, the logo and the program icon.
//
// The console shows them from PNG pictures in its resources
// (console/images/, console/glyphs.qrc), each read only when it is first
// drawn: at start-up that costs far less than drawing them all, the logo's
// text above all. The pictures
// are made from the drawing code below by tools/glyphs (tarmisk-glyphs
// OUTDIR), and tests/console/tst_glyphpictures compares every picture with
// the drawing pixel for pixel, so a change to the drawing shows up there
// until the pictures are made again.
#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>

#include <functional>

enum TGlyph { gOpen, gSaveAs, gSave, gPrint, gExport, gSetup, gAbout };

// The size the tool bar shows the logo at; the picture has this size.
inline constexpr QSize kLogoSize(298, 57);
// The sizes of the program icon's pictures.
inline constexpr int kProgramIconSizes[] = {16, 32, 48, 64};

QPixmap GlyphPixmap(TGlyph glyph, bool enabled = true);
// The icons read their pictures when they are first drawn, each mode's
// when it is first wanted (PictureIcon()).
QIcon GlyphIcon(TGlyph glyph);
// The logo at kLogoSize comes from its picture; another size is drawn.
QPixmap LogoPixmap(const QSize& size);
QIcon ProgramIcon();

// ---- The drawing code the pictures are made from ----

QPixmap DrawGlyph(TGlyph glyph, bool enabled);
QPixmap DrawLogo(const QSize& size);
QPixmap DrawProgramIcon(int side);

// One picture of the resources: its file name in console/images/ and the
// drawing it holds.
struct TGlyphPicture {
    QString fileName;
    QImage drawn;
};
// Every picture the console loads, the tool glyphs (toolglyphs.h) included,
// drawn now.
QList<TGlyphPicture> DrawAllGlyphPictures();
// The resource path of a picture of console/images/.
QString GlyphResource(const QString& fileName);
// A picture of console/images/ from the resources (null if it is not there).
QPixmap LoadGlyphPicture(const QString& fileName);

// One picture of an icon: its file in console/images/, the mode it is for,
// its size, and the drawing that stands in should the file be missing.
struct TIconPicture {
    QString fileName;
    QIcon::Mode mode = QIcon::Normal;
    QSize size;
    std::function<QPixmap()> draw;
};
// An icon of pictures that are read when it is first drawn, a mode's
// pictures when that mode is first wanted (a window's icon, a disabled
// face, may never be); it draws exactly as an icon made of the same
// pixmaps.
QIcon PictureIcon(QList<TIconPicture> pictures);
