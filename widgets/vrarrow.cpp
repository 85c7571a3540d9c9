// SPDX-License-Identifier: GPL-3.0-or-later
#include "vrarrow.h"

#include "vraccessible.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>

TVrArrow::TVrArrow(QWidget* parent)
    : TVrGraphicImageControl(parent)
    , FActiveColor(VrRGB(0, 0, 255))
    , FInactiveColor(VrRGB(0, 255, 0))
{
    InstallVrAccessible();
    // The body colour is set after the accessibility factory is installed; the active and inactive
    // colours come from the initializers.
    SetColor(VrRGB(133, 152, 124));
}

void TVrArrow::SetDirection(TVrArrowDirection direction)
{
    if (direction == FDirection)
        return;
    FDirection = direction;
    RequestRepaint();
    // A new direction changes what a screen reader reads, so listeners are told.
    VrAccessibleValueChanged(this);
}

QString TVrArrow::AccessibleValue() const
{
    switch (FDirection) {
    case pdUp: return QStringLiteral("up");
    case pdDown: return QStringLiteral("down");
    case pdLeft: return QStringLiteral("left");
    case pdRight: return QStringLiteral("right");
    }
    return {};
}

void TVrArrow::SetActive(bool active)
{
    if (active == FActive)
        return;
    FActive = active;
    // Both states may share one colour; then nothing visible changes.
    if (FActiveColor != FInactiveColor)
        RequestRepaint();
}

void TVrArrow::SetActiveColor(TColor color)
{
    if (color == FActiveColor)
        return;
    FActiveColor = color;
    // A repaint is requested only when the changed colour is the one in use now.
    if (FActive)
        RequestRepaint();
}

void TVrArrow::SetInactiveColor(TColor color)
{
    if (color == FInactiveColor)
        return;
    FInactiveColor = color;
    if (!FActive)
        RequestRepaint();
}

void TVrArrow::Paint()
{
    const TArrowLayout layout = ArrowLayout(size(), FDirection);
    // A zero or negative size leaves the outline empty, and nothing is painted.
    if (layout.outline.isEmpty())
        return;
    QPainter& p = *DestCanvas();
    const QColor fill = VrColor(ArrowColor());
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(fill);
    // The outline is a darker shade of the fill.
    p.setPen(QPen(fill.darker(160), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPolygon(layout.outline);
}

TArrowLayout ArrowLayout(QSize size, TVrArrow::TVrArrowDirection direction)
{
    TArrowLayout l;
    const double w = size.width();
    const double h = size.height();
    if (w <= 0 || h <= 0)
        return l;
    // The margin is 8% of the shorter side. For a 100 x 50 widget, m = 4 and the box is (4, 4, 92,
    // 42).
    const double m = std::min(w, h) * 0.08;
    l.box = QRectF(m, m, w - 2 * m, h - 2 * m);
    const bool vertical = direction == TVrArrow::pdUp || direction == TVrArrow::pdDown;

    // Built pointing up in a box of length `len` (along the arrow) and
    // breadth `br` (across it), origin at the box's top-left; then turned.
    const double len = vertical ? l.box.height() : l.box.width();
    const double br = vertical ? l.box.width() : l.box.height();
    const double c = br / 2;
    const double neck = len * 0.5;
    const double half = br * 0.22;
    // Seven corners: the tip, the right barb at the neck, down the shaft's right side, across its
    // foot, up its left side, and out to the left barb. The shaft is 44% of the breadth wide.
    const QPolygonF up({QPointF(c, 0), QPointF(br, neck), QPointF(c + half, neck), QPointF(c + half, len),
                        QPointF(c - half, len), QPointF(c - half, neck), QPointF(0, neck)});
    const QPointF head(c, neck * 0.7);
    const QPointF shaft(c, (neck + len) / 2);

    // (u, v) = (across, along from the tip) to widget coordinates.
    QTransform t;
    // Each case maps (across, along) to x and y. For pdRight, x = len - along and y = across, so
    // the tip (c, 0) lands at (len, c). On 100 x 50 that is (92, 21), and after the box offset it
    // becomes (96, 25).
    switch (direction) {
    case TVrArrow::pdUp: t = QTransform(1, 0, 0, 1, 0, 0); break;
    case TVrArrow::pdDown: t = QTransform(1, 0, 0, -1, 0, len); break;
    case TVrArrow::pdLeft: t = QTransform(0, 1, 1, 0, 0, 0); break;
    case TVrArrow::pdRight: t = QTransform(0, 1, -1, 0, len, 0); break;
    }
    // Applied after the turn, so the box corner offsets the already turned shape.
    t *= QTransform::fromTranslate(l.box.left(), l.box.top());
    l.outline = t.map(up);
    l.head = t.map(head);
    l.shaft = t.map(shaft);
    return l;
}
