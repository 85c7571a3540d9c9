// SPDX-License-Identifier: GPL-3.0-or-later
#include "vrdisplay.h"

#include <QPainter>

#include <algorithm>

// The face colour is the same as the default ShadowColor2, so by default the inner line of the
// shadow band matches the face and the band fades into it with no visible step.
TVrDisplay::TVrDisplay(QWidget* parent)
    : TVrGraphicImageControl(parent)
    , FShadowColor1(VrRGB(102, 119, 94))
    , FShadowColor2(VrRGB(133, 152, 124))
{
    SetColor(VrRGB(133, 152, 124));
}

void TVrDisplay::SetShadowColor1(TColor color)
{
    // Setting a property to the value it already has returns early and requests no repaint; the
    // other setters below follow the same rule.
    if (color == FShadowColor1)
        return;
    FShadowColor1 = color;
    RequestRepaint();
}

void TVrDisplay::SetShadowColor2(TColor color)
{
    if (color == FShadowColor2)
        return;
    FShadowColor2 = color;
    RequestRepaint();
}

void TVrDisplay::SetShadowLocation(TVrShadowLocation location)
{
    if (location == FShadowLocation)
        return;
    FShadowLocation = location;
    RequestRepaint();
}

void TVrDisplay::SetShadowWidth(int width)
{
    // Clamping before the comparison means a negative width, once 0 is stored, compares equal and
    // causes no further repaint.
    width = std::max(width, 0);
    if (width == FShadowWidth)
        return;
    FShadowWidth = width;
    RequestRepaint();
}

void TVrDisplay::Paint()
{
    QPainter& p = *DestCanvas();
    // Each line takes the pen colour for its own depth, and the two lines of one depth share that
    // colour.
    for (const TDisplayShadowLine& s : DisplayShadowLines(size(), FShadowWidth, FShadowLocation)) {
        p.setPen(DisplayShadowColor(FShadowColor1, FShadowColor2, s.depth, FShadowWidth));
        p.drawLine(s.line);
    }
}

QVector<TDisplayShadowLine> DisplayShadowLines(QSize size, int width,
                                               TVrDisplay::TVrShadowLocation location)
{
    QVector<TDisplayShadowLine> lines;
    const int w = size.width();
    const int h = size.height();
    // Cutting the width to the smaller side keeps every line inside the panel; on a 3 by 10 panel
    // with width 4, only depths 0, 1 and 2 are drawn.
    width = std::min({width, w, h});
    if (width <= 0)
        return lines;
    const bool top = location == TVrDisplay::slTopLeft || location == TVrDisplay::slTopRight;
    const bool left = location == TVrDisplay::slTopLeft || location == TVrDisplay::slBottomLeft;
    for (int d = 0; d < width; ++d) {
        const int y = top ? d : h - 1 - d;
        const int x = left ? d : w - 1 - d;
        // At depth d both lines start at the diagonal point (x, y), for example (1, 1) for the
        // top-left band, and run to the far edge, which forms the mitre.
        const QLine horizontal = left ? QLine(d, y, w - 1, y) : QLine(w - 1 - d, y, 0, y);
        const QLine vertical = top ? QLine(x, d, x, h - 1) : QLine(x, h - 1 - d, x, 0);
        lines.append({horizontal, d});
        lines.append({vertical, d});
    }
    return lines;
}

QColor DisplayShadowColor(TColor color1, TColor color2, int depth, int width)
{
    const QColor c1 = VrColor(color1);
    const QColor c2 = VrColor(color2);
    // A band one pixel deep, and the outermost line, take color1 alone; this also avoids dividing
    // by width - 1 = 0.
    if (width <= 1 || depth <= 0)
        return c1;
    if (depth >= width - 1)
        return c2;
    // Example with the default colours: width 4 and depth 1 give t = 1/3, so red blends from 102
    // towards 133 as 102 + 31/3 + 0.5 = 112.83, truncated to 112.
    const double t = double(depth) / double(width - 1);
    auto mix = [t](int a, int b) { return int(a + (b - a) * t + 0.5); };
    return QColor(mix(c1.red(), c2.red()), mix(c1.green(), c2.green()), mix(c1.blue(), c2.blue()));
}
