// SPDX-License-Identifier: GPL-3.0-or-later
// A read-only line edit for a value read-out that changes several times a
// second, laid over a plain face.
//
// A line edit does not paint every pixel of its rectangle (the style rounds
// its frame's corners), so each new text would have the widgets behind it
// repaint that rectangle first. Given the colour of the face it sits on
// (SetBackdrop), the read-out paints that colour under itself and counts as
// opaque: a new text repaints the read-out alone, with the pixels the face
// and the line edit give together. It also keeps a picture of its panel
// (the face with the style's frame and base drawn over it) for as long as
// nothing the style draws it by changes (size, state, palette, frame), so
// that a new text costs the text alone; the panel is drawn by the
// application's style all the same, once. Without a backdrop it is a plain
// line edit.
#pragma once

#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QRect>
#include <QStyle>

class QProxyStyle;
class QStyleOptionFrame;
class TVrReadOutStyle;

class TVrReadOut : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QColor Backdrop READ Backdrop WRITE SetBackdrop)
public:
    explicit TVrReadOut(const QString& text, QWidget* parent = nullptr);

    // The plain colour behind the read-out; an invalid colour (the
    // default) means none.
    QColor Backdrop() const { return FBackdrop; }
    void SetBackdrop(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class TVrReadOutStyle;
    // Draws the panel from its picture; false when the picture cannot stand
    // in for the style's drawing on this painter (then the style draws).
    bool DrawPanel(const QProxyStyle* style, const QStyleOptionFrame& option, QPainter* painter) const;

    QColor FBackdrop;
    // The panel's picture and what it was drawn for.
    struct TPanel {
        QImage image;
        QRect rect;
        QStyle::State state;
        QPalette palette;
        QPalette::ColorGroup group = QPalette::Active;
        int lineWidth = 0;
        int midLineWidth = 0;
        int features = 0;
        int shape = 0;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QColor backdrop;
        const QProxyStyle* style = nullptr;
    };
    mutable TPanel FPanel;
};
