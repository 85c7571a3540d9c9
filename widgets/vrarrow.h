// SPDX-License-Identifier: GPL-3.0-or-later
// The two-state arrow: a block arrow pointing in Direction on a plain
// background, drawn in ActiveColor while Active and in InactiveColor
// otherwise.
#pragma once

#include "vrbase.h"

#include <QColor>
#include <QPolygonF>
#include <QSize>
#include <QString>

class TVrArrow : public TVrGraphicImageControl {
    Q_OBJECT
    Q_PROPERTY(TVrArrowDirection Direction READ Direction WRITE SetDirection)
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(TColor ActiveColor READ ActiveColor WRITE SetActiveColor)
    Q_PROPERTY(TColor InactiveColor READ InactiveColor WRITE SetInactiveColor)
    Q_PROPERTY(QString AccessibleValue READ AccessibleValue)
public:
    enum TVrArrowDirection { pdUp, pdDown, pdLeft, pdRight };
    Q_ENUM(TVrArrowDirection)

    // Up, inactive; active blue RGB (0, 0, 255), inactive lime RGB (0, 255, 0),
    // background (Color) RGB (133, 152, 124).
    explicit TVrArrow(QWidget* parent = nullptr);

    TVrArrowDirection Direction() const { return FDirection; }
    void SetDirection(TVrArrowDirection direction);
    bool Active() const { return FActive; }
    void SetActive(bool active);
    TColor ActiveColor() const { return FActiveColor; }
    void SetActiveColor(TColor color);
    TColor InactiveColor() const { return FInactiveColor; }
    void SetInactiveColor(TColor color);

    // The colour the arrow is drawn in now.
    TColor ArrowColor() const { return FActive ? FActiveColor : FInactiveColor; }
    // The direction as a screen reader says it: "up", "down", "left", "right".
    QString AccessibleValue() const;

protected:
    void Paint() override;

private:
    TVrArrowDirection FDirection = pdUp;
    bool FActive = false;
    TColor FActiveColor;
    TColor FInactiveColor;
};

// Where an arrow of `size` lies: a margin of 8 % of the smaller side all
// round; inside it the head fills the half towards `direction` across the
// whole breadth, the shaft the other half, 44 % as broad. The outline is
// drawn 1 px wide in a darker shade of the arrow's colour.
struct TArrowLayout {
    QRectF box;       // the arrow's bounding box inside the margin
    QPolygonF outline;
    QPointF head;     // a point well inside the head
    QPointF shaft;    // a point well inside the shaft
};

TArrowLayout ArrowLayout(QSize size, TVrArrow::TVrArrowDirection direction);
