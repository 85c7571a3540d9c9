// SPDX-License-Identifier: GPL-3.0-or-later
// The display panel: a flat instrument face that other controls sit in
// (the distance digits, the direction arrow and their labels), set into the
// window with a shadow along two of its edges.
//
// The face is the control's Color. The shadow is a band ShadowWidth pixels
// deep that runs from ShadowColor1 at the panel's edge to ShadowColor2 at
// its inner side, along the two edges named by ShadowLocation; the other two
// edges show the face.
#pragma once

#include "vrbase.h"

#include <QColor>
#include <QLine>
#include <QSize>
#include <QVector>

class TVrDisplay : public TVrGraphicImageControl {
    Q_OBJECT
    Q_PROPERTY(TColor ShadowColor1 READ ShadowColor1 WRITE SetShadowColor1)
    Q_PROPERTY(TColor ShadowColor2 READ ShadowColor2 WRITE SetShadowColor2)
    Q_PROPERTY(TVrShadowLocation ShadowLocation READ ShadowLocation WRITE SetShadowLocation)
    Q_PROPERTY(int ShadowWidth READ ShadowWidth WRITE SetShadowWidth)
public:
    enum TVrShadowLocation { slTopLeft, slTopRight, slBottomLeft, slBottomRight };
    Q_ENUM(TVrShadowLocation)

    // Face RGB (133, 152, 124); shadow RGB (102, 119, 94) fading into
    // RGB (133, 152, 124), at the top-left, 4 pixels deep.
    explicit TVrDisplay(QWidget* parent = nullptr);

    TColor ShadowColor1() const { return FShadowColor1; }
    void SetShadowColor1(TColor color);
    TColor ShadowColor2() const { return FShadowColor2; }
    void SetShadowColor2(TColor color);
    TVrShadowLocation ShadowLocation() const { return FShadowLocation; }
    void SetShadowLocation(TVrShadowLocation location);
    int ShadowWidth() const { return FShadowWidth; }
    // Negative widths are taken as 0 (no shadow).
    void SetShadowWidth(int width);

protected:
    void Paint() override;

private:
    TColor FShadowColor1;
    TColor FShadowColor2;
    TVrShadowLocation FShadowLocation = slTopLeft;
    int FShadowWidth = 4;
};

// One line of the shadow band: `depth` pixels in from the shaded edges.
struct TDisplayShadowLine {
    QLine line;
    int depth;
};

// The shadow band of a panel of `size`, as one horizontal and one vertical
// line per depth 0..width-1 (outermost first). The horizontal line of depth
// d runs along the shaded top or bottom edge, d rows in, from d columns in
// from the shaded corner to the far end; the vertical one likewise along the
// shaded side, so the band turns the corner in a mitre. Empty for an empty
// size or width; the width is cut to the smaller side.
QVector<TDisplayShadowLine> DisplayShadowLines(QSize size, int width,
                                               TVrDisplay::TVrShadowLocation location);

// The colour of the shadow line at `depth` of a band `width` deep: color1 at
// depth 0 blending linearly to color2 at depth width-1.
QColor DisplayShadowColor(TColor color1, TColor color2, int depth, int width);
