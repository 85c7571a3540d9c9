// SPDX-License-Identifier: GPL-3.0-or-later
#include "advpanel.h"

#include <QPainter>

// The caption and face colours and the caption font start from the widget's palette and font as
// they are at construction; they are held as values, so a later palette or font change does not
// reach them.
TAdvPanel::TAdvPanel(QWidget* parent)
    : QWidget(parent)
    , captionColor_(palette().color(QPalette::Highlight))
    , captionTextColor_(palette().color(QPalette::HighlightedText))
    , captionFont_(font())
    , faceColor_(palette().color(QPalette::Button))
{
}

namespace {

// Assigns only when the value differs and reports whether it did, so each setter repaints only on
// a real change: SetIndent(5) on the default 5 returns false and calls no update().
template <class T>
bool Change(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

void TAdvPanel::SetCaption(const QString& text)
{
    if (Change(caption_, text))
        update();
}

void TAdvPanel::SetCaptionHeight(int height)
{
    if (Change(captionHeight_, height))
        update();
}

void TAdvPanel::SetCaptionColor(const QColor& color)
{
    if (Change(captionColor_, color))
        update();
}

void TAdvPanel::SetCaptionTextColor(const QColor& color)
{
    if (Change(captionTextColor_, color))
        update();
}

void TAdvPanel::SetCaptionFont(const QFont& font)
{
    if (Change(captionFont_, font))
        update();
}

void TAdvPanel::SetIndent(int indent)
{
    if (Change(indent_, indent))
        update();
}

void TAdvPanel::SetFaceColor(const QColor& color)
{
    if (Change(faceColor_, color))
        update();
}

void TAdvPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), faceColor_);
    // With no caption bar the panel is only its face: the caption text and the frame below are
    // skipped too.
    if (captionHeight_ <= 0)
        return;
    const QRect bar = CaptionRect(width(), captionHeight_);
    p.fillRect(bar, captionColor_);
    p.setPen(captionTextColor_);
    p.setFont(captionFont_);
    p.drawText(bar.adjusted(indent_, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption_);
    // A thin frame, darker than the face, keeps the panel apart from its neighbours.
    p.setPen(faceColor_.darker(140));
    // The rectangle is shrunk by one pixel on the right and bottom because a one-pixel outline is
    // drawn one pixel past the rectangle's width and height; for a 100 by 50 panel the frame's
    // right edge lands on x 99, inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
