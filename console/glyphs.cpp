// SPDX-License-Identifier: GPL-3.0-or-later
#include "glyphs.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <initializer_list>

namespace {

const QColor kInk(40, 40, 60);

// The closed outline through `points`.
QPainterPath ClosedPath(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    for (const QPointF& pt : points) {
        if (path.elementCount() == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

void Page(QPainter& p, const QRectF& r, const QColor& fill)
{
    const QPainterPath path = ClosedPath({r.topLeft(), {r.right() - 6, r.top()}, {r.right(), r.top() + 6},
                                          r.bottomRight(), r.bottomLeft()});
    p.setBrush(fill);
    p.setPen(QPen(kInk, 1.2));
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - 6, r.top()), QPointF(r.right() - 6, r.top() + 6));
    p.drawLine(QPointF(r.right() - 6, r.top() + 6), QPointF(r.right(), r.top() + 6));
}

void Floppy(QPainter& p, const QRectF& r, const QColor& body)
{
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(body);
    p.drawRoundedRect(r, 2, 2);
    p.setBrush(QColor(235, 235, 240));
    p.drawRect(QRectF(r.left() + r.width() * 0.22, r.top() + 1, r.width() * 0.56, r.height() * 0.34));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(QRectF(r.left() + r.width() * 0.15, r.top() + r.height() * 0.52, r.width() * 0.7, r.height() * 0.44));
    p.setPen(QPen(QColor(150, 150, 160), 1));
    for (int i = 1; i <= 3; ++i) {
        const qreal y = r.top() + r.height() * (0.52 + 0.11 * i);
        p.drawLine(QPointF(r.left() + r.width() * 0.22, y), QPointF(r.right() - r.width() * 0.22, y));
    }
}

void Draw(QPainter& p, TGlyph glyph)
{
    p.setRenderHint(QPainter::Antialiasing);
    switch (glyph) {
    case gOpen: {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(230, 180, 60));
        p.drawRoundedRect(QRectF(3, 8, 24, 19), 2, 2);
        Page(p, QRectF(9, 4, 15, 18), Qt::white);
        const QPainterPath flap = ClosedPath({{3, 27}, {8, 14}, {30, 14}, {26, 27}});
        p.setBrush(QColor(250, 205, 90));
        p.drawPath(flap);
        break;
    }
    case gSaveAs: {
        Floppy(p, QRectF(3, 3, 22, 22), QColor(40, 90, 170));
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(250, 210, 60));
        const QPainterPath pen = ClosedPath({{18, 30}, {19, 25}, {29, 15}, {32, 18}, {22, 28}});
        p.drawPath(pen);
        break;
    }
    case gSave:
        Floppy(p, QRectF(4, 4, 24, 24), QColor(40, 90, 170));
        break;
    case gPrint:
        p.setPen(QPen(kInk, 1.2));
        Page(p, QRectF(9, 2, 14, 12), Qt::white);
        p.setBrush(QColor(120, 125, 135));
        p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 20, 16, 10));
        p.setBrush(QColor(60, 200, 60));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(24, 15, 3, 3));
        break;
    case gExport: {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 4, 20, 24));
        p.setPen(QPen(QColor(30, 120, 60), 1));
        for (int i = 1; i < 4; ++i)
            p.drawLine(QPointF(3, 4 + 6 * i), QPointF(23, 4 + 6 * i));
        p.drawLine(QPointF(10, 4), QPointF(10, 28));
        p.drawLine(QPointF(16, 4), QPointF(16, 28));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 130, 60));
        const QPainterPath arrow = ClosedPath({{17, 15}, {24, 15}, {24, 10}, {31, 18}, {24, 26}, {24, 21}, {17, 21}});
        p.drawPath(arrow);
        break;
    }
    case gSetup: {
        // A USB plug.
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(190, 190, 200));
        p.drawRect(QRectF(11, 2, 10, 9));
        p.setBrush(QColor(60, 60, 70));
        p.drawRect(QRectF(13, 4, 2, 2));
        p.drawRect(QRectF(17, 4, 2, 2));
        p.setBrush(QColor(50, 50, 60));
        p.drawRoundedRect(QRectF(8, 11, 16, 11), 2, 2);
        p.setPen(QPen(QColor(50, 50, 60), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 22), QPointF(16, 30));
        break;
    }
    case gAbout:
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(40, 110, 200));
        p.drawEllipse(QRectF(3, 3, 26, 26));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(14, 7, 4, 4));
        p.drawRoundedRect(QRectF(14, 13, 4, 12), 1, 1);
        break;
    }
}

} // namespace

QPixmap GlyphPixmap(TGlyph glyph, bool enabled)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    if (!enabled)
        p.setOpacity(0.35);
    Draw(p, glyph);
    return pm;
}

QIcon GlyphIcon(TGlyph glyph)
{
    QIcon icon;
    icon.addPixmap(GlyphPixmap(glyph, true), QIcon::Normal);
    icon.addPixmap(GlyphPixmap(glyph, false), QIcon::Disabled);
    return icon;
}

QPixmap LogoPixmap(const QSize& size)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0.5, 0.5, size.width() - 1, size.height() - 1);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(20, 60, 130));
    g.setColorAt(1, QColor(10, 30, 80));
    p.setBrush(g);
    p.setPen(QPen(QColor(10, 25, 60), 1));
    p.drawRoundedRect(r, 6, 6);
    // A coil: a few loops beside the name.
    p.setPen(QPen(QColor(240, 170, 40), 2.2));
    p.setBrush(Qt::NoBrush);
    const qreal h = size.height();
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QRectF(12 + i * 7, h * 0.22, 12, h * 0.56));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(int(h * 0.5));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(56, 0, size.width() - 62, h * 0.72), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("TARMISK"));
    QFont small(QStringLiteral("Tahoma"));
    small.setPixelSize(int(h * 0.2));
    p.setFont(small);
    p.setPen(QColor(200, 215, 240));
    p.drawText(QRectF(57, h * 0.62, size.width() - 62, h * 0.32), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("VCM controller console"));
    return pm;
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (int s : {16, 32, 48, 64}) {
        QPixmap pm(s, s);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(20, 60, 130));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(0, 0, s, s), s / 6.0, s / 6.0);
        p.setPen(QPen(QColor(240, 170, 40), s / 14.0));
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QRectF(s * (0.15 + i * 0.18), s * 0.25, s * 0.3, s * 0.5));
        icon.addPixmap(pm);
    }
    return icon;
}
