// SPDX-License-Identifier: GPL-3.0-or-later
#include "vrbase.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QtDebug>

#include <exception>
#include <utility>

TVrPersistent::TVrPersistent(QObject* parent)
    : QObject(parent)
{
}

// Replaces any earlier callback; an empty one silences Changed() entirely.
void TVrPersistent::SetOnChange(TNotifyEvent onChange)
{
    FOnChange = std::move(onChange);
}

void TVrPersistent::BeginUpdate()
{
    ++FUpdateCount;
}

void TVrPersistent::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate leaves the counter at 0 and still reports a
    // change. Example: Begin, Begin, End leaves 1 and reports nothing; the second End brings it to
    // 0 and the owner gets one report.
    if (FUpdateCount > 0)
        --FUpdateCount;
    Changed();
}

void TVrPersistent::Changed()
{
    if (FUpdateCount == 0 && FOnChange)
        FOnChange(this);
}

TVrGraphicImageControl::TVrGraphicImageControl(QWidget* parent)
    : QWidget(parent)
{
    // Starts opaque because a non-transparent widget fills every pixel of its rectangle with Color
    // before Paint().
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setAutoFillBackground(false);
}

TVrGraphicImageControl::~TVrGraphicImageControl() = default;

void TVrGraphicImageControl::SetColor(TColor color)
{
    // Setting the current value again returns early, so it schedules no repaint.
    if (color == FColor)
        return;
    FColor = color;
    RequestRepaint();
}

void TVrGraphicImageControl::SetFontColor(TColor color)
{
    if (color == FFontColor)
        return;
    FFontColor = color;
    RequestRepaint();
}

void TVrGraphicImageControl::SetCaption(const QString& caption)
{
    if (caption == FCaption)
        return;
    FCaption = caption;
    RequestRepaint();
}

void TVrGraphicImageControl::SetTransparent(bool transparent)
{
    if (transparent == FTransparent)
        return;
    FTransparent = transparent;
    // Switching transparency changes whether Qt must paint the parent behind the widget, so the
    // opaque attribute is recomputed before the repaint.
    UpdateOpaque();
    RequestRepaint();
}

void TVrGraphicImageControl::SetBackdrop(const QColor& color)
{
    if (color == FBackdrop)
        return;
    FBackdrop = color;
    UpdateOpaque();
    // The backdrop only shows under a transparent widget, so an opaque one needs no repaint here.
    if (FTransparent)
        RequestRepaint();
}

void TVrGraphicImageControl::UpdateOpaque()
{
    // Qt paints the parent behind a widget only when the widget does not
    // paint every pixel of its own.
    setAttribute(Qt::WA_OpaquePaintEvent, !FTransparent || FBackdrop.isValid());
}

void TVrGraphicImageControl::SetLoading(bool loading)
{
    if (loading == FLoading)
        return;
    FLoading = loading;
    // Turning loading on requests nothing. Turning it off requests one repaint, which
    // RequestRepaint still drops while the update bracket is open.
    if (!loading)
        RequestRepaint();
}

void TVrGraphicImageControl::BeginUpdate()
{
    ++FUpdateCount;
}

void TVrGraphicImageControl::EndUpdate()
{
    // Unlike TVrPersistent::EndUpdate, an unmatched call here does nothing and requests no
    // repaint.
    if (FUpdateCount == 0)
        return;
    if (--FUpdateCount == 0)
        RequestRepaint();
}

void TVrGraphicImageControl::RequestRepaint()
{
    if (FLoading || FUpdateCount > 0)
        return;
    emit repaintRequested();
    update();
}

void TVrGraphicImageControl::RequestRepaint(const QRegion& area)
{
    if (FLoading || FUpdateCount > 0)
        return;
    emit repaintRequested();
    update(area);
}

const QImage& TVrGraphicImageControl::Render()
{
    RenderArea(rect());
    return FImage;
}

void TVrGraphicImageControl::RenderArea(QRect area)
{
    const QSize s = size();
    // A zero width or height leaves a null image; paintEvent then skips the copy to the screen.
    if (s.isEmpty()) {
        FImage = QImage();
        return;
    }
    // Transparent widgets need an alpha channel so that undrawn pixels stay see-through; opaque
    // ones use the cheaper RGB32.
    const QImage::Format format = FTransparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (FImage.size() != s || FImage.format() != format) {
        FImage = QImage(s, format);
        // Logical dots per inch divided by 0.0254 m per inch gives dots per metre; for example 96
        // dpi becomes 3780.
        const int dpm = qRound(logicalDpiX() / 0.0254);
        FImage.setDotsPerMeterX(dpm);
        FImage.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
        area = rect(); // nothing of it is drawn yet
    }
    // Clipping to the widget means an area outside it draws nothing and returns below.
    area &= rect();
    if (area.isEmpty())
        return;
    const QColor fill = FTransparent ? QColor(Qt::transparent) : VrColor(FColor);
    const bool whole = area == rect();
    if (whole)
        FImage.fill(fill);

    QPainter painter(&FImage);
    if (!whole) {
        // The Source mode makes a transparent fill replace the old pixels of the area instead of
        // blending over them, so the area starts exactly as a whole paint would.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(area, fill);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Clips Paint() to the area so pixels outside it keep what the previous paint left.
        painter.setClipRect(area);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The steps draw on the image; the pointer is cleared however Paint() ends.
    struct TCanvasScope {
        QPainter*& canvas;
        ~TCanvasScope() { canvas = nullptr; }
    } scope{FDestCanvas};
    // Set only for the duration of Paint(); the scope object above resets it to null however
    // Paint() ends.
    FDestCanvas = &painter;
    FPaintArea = area;
    try {
        Paint();
    } catch (const std::exception& e) {
        // A paint runs inside the event loop: report and keep what was drawn.
        qWarning("%s: paint failed: %s", metaObject()->className(), e.what());
    } catch (...) {
        qWarning("%s: paint failed", metaObject()->className());
    }
}

void TVrGraphicImageControl::paintEvent(QPaintEvent* event)
{
    // A few separate rectangles (markers far apart) are drawn one by one,
    // anything else as one.
    const QRegion region = event->region() & rect();
    // Up to four rectangles are rendered separately; more are merged into their bounding
    // rectangle.
    const QList<QRect> areas = region.rectCount() <= 4 ? QList<QRect>(region.begin(), region.end())
                                                       : QList<QRect>{region.boundingRect()};
    QPainter screen;
    for (const QRect& area : areas) {
        RenderArea(area);
        if (FImage.isNull() || area.isEmpty())
            continue;
        // The screen painter is opened only once there is something to copy.
        if (!screen.isActive())
            screen.begin(this);
        // Lays the image over the backdrop colour so the opaque widget covers what Qt no longer
        // paints behind it.
        if (FTransparent && FBackdrop.isValid())
            screen.fillRect(area, FBackdrop);
        screen.drawImage(area.topLeft(), FImage, area);
    }
}

void TVrGraphicImageControl::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Text is drawn in font(), so a font change needs a repaint.
    if (event->type() == QEvent::FontChange)
        RequestRepaint();
}
