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
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setAutoFillBackground(false);
}

TVrGraphicImageControl::~TVrGraphicImageControl() = default;

void TVrGraphicImageControl::SetColor(TColor color)
{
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
    setAttribute(Qt::WA_OpaquePaintEvent, !transparent);
    RequestRepaint();
}

void TVrGraphicImageControl::SetLoading(bool loading)
{
    if (loading == FLoading)
        return;
    FLoading = loading;
    if (!loading)
        RequestRepaint();
}

void TVrGraphicImageControl::BeginUpdate()
{
    ++FUpdateCount;
}

void TVrGraphicImageControl::EndUpdate()
{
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
    repaint();
}

const QImage& TVrGraphicImageControl::Render()
{
    const QSize s = size();
    if (s.isEmpty()) {
        FImage = QImage();
        return FImage;
    }
    const QImage::Format format = FTransparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (FImage.size() != s || FImage.format() != format) {
        FImage = QImage(s, format);
        const int dpm = qRound(logicalDpiX() / 0.0254);
        FImage.setDotsPerMeterX(dpm);
        FImage.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
    }
    FImage.fill(FTransparent ? QColor(Qt::transparent) : VrColor(FColor));

    QPainter painter(&FImage);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The steps draw on the image; the pointer is cleared however Paint() ends.
    struct TCanvasScope {
        QPainter*& canvas;
        ~TCanvasScope() { canvas = nullptr; }
    } scope{FDestCanvas};
    FDestCanvas = &painter;
    try {
        Paint();
    } catch (const std::exception& e) {
        // A paint runs inside the event loop: report and keep what was drawn.
        qWarning("%s: paint failed: %s", metaObject()->className(), e.what());
    } catch (...) {
        qWarning("%s: paint failed", metaObject()->className());
    }
    return FImage;
}

void TVrGraphicImageControl::paintEvent(QPaintEvent*)
{
    const QImage& image = Render();
    if (image.isNull())
        return;
    QPainter screen(this);
    screen.drawImage(0, 0, image);
}

void TVrGraphicImageControl::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        RequestRepaint();
}
