// SPDX-License-Identifier: GPL-3.0-or-later
#include "vrreadout.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionFrame>

#include <cmath>

// The application's style, but a read-out's panel comes from its picture.
// It is a second instance of the application's style (made by name), so
// it draws what the application's style draws; while the application runs
// another style than the one it was made for, it hands everything to that.
class TVrReadOutStyle : public QProxyStyle {
public:
    explicit TVrReadOutStyle(const QString& key) : QProxyStyle(key), key_(key) {}

    // The one style of all read-outs, made on first use; none when the
    // application's style cannot be made by name.
    static QStyle* Shared()
    {
        static QPointer<TVrReadOutStyle> shared;
        if (!shared) {
            const QString key = QApplication::style()->name();
            if (!QStyleFactory::keys().contains(key, Qt::CaseInsensitive))
                return nullptr;
            shared = new TVrReadOutStyle(key);
            shared->setParent(qApp);
        }
        return shared;
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        QStyle* application = QApplication::style();
        if (application->name().compare(key_, Qt::CaseInsensitive) != 0) {
            application->drawPrimitive(element, option, painter, widget);
            return;
        }
        if (element == PE_PanelLineEdit) {
            const auto* readOut = qobject_cast<const TVrReadOut*>(widget);
            const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
            if (readOut && frame && readOut->DrawPanel(this, *frame, painter))
                return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    QString key_;
};

TVrReadOut::TVrReadOut(const QString& text, QWidget* parent)
    : QLineEdit(text, parent)
{
    setReadOnly(true);
}

void TVrReadOut::SetBackdrop(const QColor& color)
{
    if (color == FBackdrop)
        return;
    FBackdrop = color;
    // Qt paints the widgets behind only one that does not paint all of its
    // own pixels.
    setAttribute(Qt::WA_OpaquePaintEvent, FBackdrop.isValid());
    if (FBackdrop.isValid() && style() == QApplication::style()) {
        if (QStyle* s = TVrReadOutStyle::Shared())
            setStyle(s);
    }
    update();
}

void TVrReadOut::paintEvent(QPaintEvent* event)
{
    if (FBackdrop.isValid()) {
        QPainter face(this); // ended before the line edit paints
        face.fillRect(event->rect(), FBackdrop);
    }
    QLineEdit::paintEvent(event);
}

bool TVrReadOut::DrawPanel(const QProxyStyle* style, const QStyleOptionFrame& option, QPainter* painter) const
{
    if (!FBackdrop.isValid() || option.rect != rect() || rect().isEmpty())
        return false;
    // The picture holds whole device pixels: only a painter that moves by
    // whole pixels, unscaled, opaque and plainly blending, can take it.
    const QTransform t = painter->deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy())
        || painter->device()->devicePixelRatio() != 1.0 || painter->opacity() != 1.0
        || painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    TPanel& p = FPanel;
    if (p.image.isNull() || p.rect != option.rect || p.state != option.state || p.lineWidth != option.lineWidth
        || p.midLineWidth != option.midLineWidth || p.features != int(option.features)
        || p.shape != int(option.frameShape) || p.direction != option.direction || p.backdrop != FBackdrop
        || p.group != option.palette.currentColorGroup() || p.style != style || !(p.palette == option.palette)) {
        // Drawn by the style as it draws on the screen, over the face.
        p.image = QImage(option.rect.size(), QImage::Format_RGB32);
        p.image.fill(FBackdrop);
        QPainter picture(&p.image);
        picture.translate(-option.rect.topLeft());
        style->QProxyStyle::drawPrimitive(QStyle::PE_PanelLineEdit, &option, &picture, this);
        picture.end();
        p.rect = option.rect;
        p.state = option.state;
        p.lineWidth = option.lineWidth;
        p.midLineWidth = option.midLineWidth;
        p.features = int(option.features);
        p.shape = int(option.frameShape);
        p.direction = option.direction;
        p.backdrop = FBackdrop;
        p.group = option.palette.currentColorGroup();
        p.palette = option.palette;
        p.style = style;
    }
    painter->drawImage(option.rect.topLeft(), p.image);
    return true;
}
