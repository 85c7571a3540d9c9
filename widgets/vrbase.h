// SPDX-License-Identifier: GPL-3.0-or-later
// The two small bases of the instrument widgets.
//
// TVrPersistent: a settings object owned by a widget (a scale, a colour
// band, a marker). It reports each change of its settings to its owner
// through one change callback; BeginUpdate/EndUpdate hold the reports back
// and deliver one at the end.
//
// TVrGraphicImageControl: a widget that draws itself into an off-screen
// image of its own size and copies that image to the screen. A derived
// widget implements Paint() and draws on DestCanvas(); it asks for a repaint
// with RequestRepaint() whenever a displayed setting changes, or with
// RequestRepaint(area) when the change touches only that part of it. Repaints
// are scheduled (QWidget::update()), so all the changes one event makes are
// painted in one pass; a paint draws only the part Qt asks for, clipped, and
// every pixel it draws is the one a whole paint would give.
//
// A widget built on it:
//
//     class TMyGauge : public TVrGraphicImageControl {
//     public:
//         explicit TMyGauge(QWidget* parent = nullptr) : TVrGraphicImageControl(parent) {}
//         void SetLevel(int v) { if (v == FLevel) return; FLevel = v; RequestRepaint(); }
//     protected:
//         void Paint() override { DestCanvas()->drawLine(0, FLevel, width(), FLevel); }
//     private:
//         int FLevel = 0;
//     };
//
// Tests and benchmarks call Render() to get the pixels without a screen.
#pragma once

#include "vrcolor.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>

class QPainter;

class TVrPersistent : public QObject {
    Q_OBJECT
public:
    // The change callback; it receives the object that changed.
    using TNotifyEvent = std::function<void(TVrPersistent* sender)>;

    explicit TVrPersistent(QObject* parent = nullptr);

    // Set by the owner; an empty callback reports nothing.
    void SetOnChange(TNotifyEvent onChange);
    const TNotifyEvent& OnChange() const { return FOnChange; }

    // Holds back change reports until the matching EndUpdate. EndUpdate
    // lowers the counter (never below 0) and then reports one change, which
    // reaches the owner once the counter is back at 0.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

protected:
    // Reports a change: reaches the callback only while the counter is 0.
    void Changed();

private:
    TNotifyEvent FOnChange;
    int FUpdateCount = 0;
};

class TVrGraphicImageControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(TColor FontColor READ FontColor WRITE SetFontColor)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
public:
    explicit TVrGraphicImageControl(QWidget* parent = nullptr);
    ~TVrGraphicImageControl() override;

    // The colour (0x00BBGGRR) the off-screen image is filled with at the
    // start of every paint. Initially silver.
    TColor Color() const { return FColor; }
    void SetColor(TColor color);

    // The colour of text drawn in the widget's font() (a QFont has no
    // colour of its own). Initially black.
    TColor FontColor() const { return FFontColor; }
    void SetFontColor(TColor color);

    // A text the widget may show. Initially empty.
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& caption);

    // When true the image starts fully transparent instead of filled with
    // Color, so the parent shows through where Paint() draws nothing.
    // Initially false (the widget paints its whole rectangle).
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool transparent);

    // Set while the owner configures the widget as a whole (as a window does
    // right after creating it). While set, repaint requests are ignored and
    // derived widgets skip their reactions to single changes; clearing it
    // requests one repaint.
    bool Loading() const { return FLoading; }
    void SetLoading(bool loading);

    // The widget's own update bracket: repaint requests are ignored while it
    // is open; the EndUpdate that closes it requests one repaint. EndUpdate
    // never lowers the counter below 0.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // Schedules a repaint of the whole widget (QWidget::update()), unless it
    // is loading or inside its update bracket; then it does nothing at all.
    void RequestRepaint();
    // The same for a change that only touches `area` (widget coordinates).
    void RequestRepaint(const QRegion& area);

    // What the parent shows behind a transparent widget, when that is one
    // plain colour (the face of the panel it sits on). With a backdrop a
    // transparent widget lays its picture over the backdrop itself and is
    // painted as opaque, so Qt does not repaint the parent behind it; the
    // pixels are those the parent's face would give. Render() still gives the
    // transparent picture. An invalid colour (the default) means none; a
    // widget that is not transparent ignores it.
    QColor Backdrop() const { return FBackdrop; }
    void SetBackdrop(const QColor& color);

    // Draws the whole widget into the off-screen image (fill, then Paint())
    // and returns the image. A widget of zero width or height gives a null
    // image. The image stays valid until the next paint.
    const QImage& Render();

signals:
    // Emitted by every RequestRepaint that goes ahead, as it schedules the
    // repaint.
    void repaintRequested();

protected:
    // Draws the widget on DestCanvas(). Called with the image already filled;
    // antialiasing (also of text) is off, so pixels land where they are drawn.
    virtual void Paint() = 0;

    // The painter on the off-screen image; only valid inside Paint().
    QPainter* DestCanvas() const { return FDestCanvas; }
    // The part of the widget this paint draws (the painter is clipped to it
    // when it is not the whole widget); only valid inside Paint(). A step that
    // lies wholly outside it may be skipped.
    QRect PaintArea() const { return FPaintArea; }

    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    TColor FColor = clSilver;
    TColor FFontColor = clBlack;
    QString FCaption;
    bool FTransparent = false;
    bool FLoading = false;
    int FUpdateCount = 0;
    QColor FBackdrop;
    QImage FImage;
    QPainter* FDestCanvas = nullptr;
    QRect FPaintArea;

    // Draws `area` of the off-screen image (the whole image when it has just
    // been made): fill, then Paint() clipped to the area.
    void RenderArea(QRect area);
    void UpdateOpaque();
};
