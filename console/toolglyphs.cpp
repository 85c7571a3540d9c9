// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolglyphs.h"

#include "glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// The outline colour shared by every glyph and by the slider panel.
const QColor kInk(40, 40, 60);

// Three slider tracks with their knobs: what marks a parameter set.
void Sliders(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(250, 250, 250));
    p.drawRoundedRect(r, 1.5, 1.5);
    const qreal knobs[] = {0.3, 0.7, 0.45};
    for (int i = 0; i < 3; ++i) {
        const qreal y = r.top() + r.height() * (i + 1) / 4.0;
        p.setPen(QPen(QColor(120, 120, 130), 1));
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 128, 0));
        p.drawRect(QRectF(r.left() + r.width() * knobs[i] - 1.5, y - 2, 3, 4));
    }
}

// Coordinates assume the 32 x 32 pixmap of DrawToolGlyph. Only the record glyphs use `enabled`,
// greying their dot; the other glyphs draw the same in both states.
void Draw(QPainter& p, TToolGlyph glyph, bool enabled)
{
    p.setRenderHint(QPainter::Antialiasing);
    switch (glyph) {
    case tgRecord:
    case tgRecording:
        // The recording glyph is the record dot with a red ring around it, so the two differ only
        // by the ring.
        if (glyph == tgRecording) {
            p.setPen(QPen(QColor(200, 0, 0), 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(3, 3, 26, 26));
        }
        p.setPen(QPen(QColor(120, 0, 0), 1));
        p.setBrush(enabled ? QColor(230, 20, 20) : QColor(160, 160, 160));
        p.drawEllipse(QRectF(8, 8, 16, 16));
        break;
    case tgParamOpen: {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(230, 180, 60));
        p.drawRoundedRect(QRectF(2, 9, 22, 17), 2, 2);
        // The slider panel overlaps the lower right of the folder.
        Sliders(p, QRectF(13, 12, 17, 17));
        break;
    }
    case tgParamSave: {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(40, 90, 170));
        p.drawRoundedRect(QRectF(2, 3, 20, 20), 2, 2);
        p.setBrush(QColor(235, 235, 240));
        p.drawRect(QRectF(6, 4, 11, 7));
        Sliders(p, QRectF(13, 12, 17, 17));
        break;
    }
    case tgCompare: {
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(250, 250, 250));
        p.drawRect(QRectF(2, 4, 10, 24));
        p.drawRect(QRectF(20, 4, 10, 24));
        // Four lines in each column. On the right, the third line is drawn in the accent colour to
        // mark the line that differs.
        for (int i = 0; i < 4; ++i) {
            const qreal y = 9 + 5 * i;
            p.setPen(QPen(QColor(120, 120, 130), 1.5));
            p.drawLine(QPointF(4, y), QPointF(10, y));
            p.setPen(QPen(i == 2 ? QColor(160, 80, 0) : QColor(120, 120, 130), 1.5));
            p.drawLine(QPointF(22, y), QPointF(28, y));
        }
        // Two short bars with a slanted stroke through them, drawn between the columns in the
        // accent colour.
        p.setPen(QPen(QColor(160, 80, 0), 1.6));
        p.drawLine(QPointF(13.5, 14), QPointF(18.5, 14));
        p.drawLine(QPointF(13.5, 18), QPointF(18.5, 18));
        p.drawLine(QPointF(17.5, 11.5), QPointF(14.5, 20.5));
        break;
    }
    case tgMonitor: {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(20, 30, 20));
        p.drawRoundedRect(QRectF(2, 4, 28, 21), 2, 2);
        p.setBrush(QColor(120, 120, 130));
        p.drawRect(QRectF(11, 25, 10, 3));
        p.setPen(QPen(QColor(60, 220, 60), 1.4));
        // The middle line stops at x = 20, shorter than the other two.
        for (int i = 0; i < 3; ++i) {
            const qreal y = 9 + 5 * i;
            p.drawLine(QPointF(5, y), QPointF(i == 1 ? 20 : 26, y));
        }
        break;
    }
    }
}

// Indexed by the TToolGlyph value, so the order here must follow the enum's order.
const char* const kToolGlyphNames[] = {"record", "recording", "paramopen", "paramsave", "compare", "monitor"};

} // namespace

QPixmap DrawToolGlyph(TToolGlyph glyph, bool enabled)
{
    // Filled transparent first, so only the drawn shapes cover the button's background.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    Draw(p, glyph, enabled);
    return pm;
}

QString ToolGlyphFileName(TToolGlyph glyph, bool enabled)
{
    // For example, tgCompare gives "compare.png" when enabled and "compare-disabled.png" when not.
    return QLatin1String(kToolGlyphNames[glyph]) + (enabled ? QLatin1String(".png") : QLatin1String("-disabled.png"));
}

QIcon ToolGlyphIcon(TToolGlyph glyph)
{
    // One picture for the Normal mode and one for Disabled, each with its file name, size and a
    // drawer. The drawer captures the glyph and state by value, so it remains valid after this
    // function returns.
    QList<TIconPicture> pictures;
    for (bool enabled : {true, false}) {
        pictures.append({ToolGlyphFileName(glyph, enabled), enabled ? QIcon::Normal : QIcon::Disabled, QSize(32, 32),
                         [glyph, enabled] { return DrawToolGlyph(glyph, enabled); }});
    }
    return PictureIcon(std::move(pictures));
}
