// SPDX-License-Identifier: GPL-3.0-or-later
// A flat push button with a coloured face, white text and a drop shadow.
// Pressed, the face moves onto its shadow. A disabled button draws its
// caption in DisabledTextColor, by default the classic inactive-caption
// colour, which stays readable on a dark face.
#pragma once

#include <QAbstractButton>
#include <QColor>

class TVrShadowButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QColor faceColor READ FaceColor WRITE SetFaceColor)
    Q_PROPERTY(QColor textColor READ TextColor WRITE SetTextColor)
    Q_PROPERTY(QColor disabledTextColor READ DisabledTextColor WRITE SetDisabledTextColor)
    Q_PROPERTY(int shadowDepth READ ShadowDepth WRITE SetShadowDepth)
public:
    explicit TVrShadowButton(QWidget* parent = nullptr);

    QColor FaceColor() const { return face_; }
    void SetFaceColor(const QColor& color);
    QColor TextColor() const { return text_; }
    void SetTextColor(const QColor& color);
    QColor DisabledTextColor() const { return disabledText_; }
    void SetDisabledTextColor(const QColor& color);
    int ShadowDepth() const { return depth_; }
    void SetShadowDepth(int depth);

    // Where the face lies in a button of the given size, up or pressed.
    static QRect FaceRect(const QSize& size, int depth, bool pressed);
    static QRect ShadowRect(const QSize& size, int depth);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor face_ = Qt::black;
    QColor text_ = Qt::white;
    QColor disabledText_{191, 205, 219};
    int depth_ = 4;
};
