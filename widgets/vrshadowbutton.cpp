// SPDX-License-Identifier: GPL-3.0-or-later
#include "vrshadowbutton.h"

#include <QPainter>

TVrShadowButton::TVrShadowButton(QWidget* parent)
    : QAbstractButton(parent)
{
    // Strong focus lets the button take focus by tab and by click, and paintEvent marks the
    // focused button with a dotted rectangle.
    setFocusPolicy(Qt::StrongFocus);
}

void TVrShadowButton::SetFaceColor(const QColor& color)
{
    // Setting the colour already held returns without scheduling a repaint; the other setters
    // below work the same way.
    if (face_ == color)
        return;
    face_ = color;
    update();
}

void TVrShadowButton::SetTextColor(const QColor& color)
{
    if (text_ == color)
        return;
    text_ = color;
    update();
}

void TVrShadowButton::SetDisabledTextColor(const QColor& color)
{
    if (disabledText_ == color)
        return;
    disabledText_ = color;
    update();
}

void TVrShadowButton::SetShadowDepth(int depth)
{
    if (depth_ == depth)
        return;
    depth_ = depth;
    update();
}

QRect TVrShadowButton::FaceRect(const QSize& size, int depth, bool pressed)
{
    // The face leaves depth pixels free on the right and bottom; pressed, it moves into them. A
    // 100x30 button of depth 4 has its face at (0,0) 96x26 when up and at (4,4) 96x26 when
    // pressed, which is exactly ShadowRect.
    const QRect face(0, 0, size.width() - depth, size.height() - depth);
    return pressed ? face.translated(depth, depth) : face;
}

QRect TVrShadowButton::ShadowRect(const QSize& size, int depth)
{
    return QRect(depth, depth, size.width() - depth, size.height() - depth);
}

QSize TVrShadowButton::sizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(text()) + 24 + depth_, fm.height() + 16 + depth_);
}

void TVrShadowButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool pressed = isDown();
    // Only an up button draws its shadow, because a pressed face covers that very rectangle.
    if (!pressed)
        p.fillRect(ShadowRect(size(), depth_), QColor(64, 64, 64));
    const QRect face = FaceRect(size(), depth_, pressed);
    p.fillRect(face, face_);
    p.setPen(isEnabled() ? text_ : disabledText_);
    p.setFont(font());
    p.drawText(face, Qt::AlignCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        p.setPen(QPen(text_, 1, Qt::DotLine));
        p.drawRect(face.adjusted(3, 3, -4, -4));
    }
}
