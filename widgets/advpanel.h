// SPDX-License-Identifier: GPL-3.0-or-later
// A captioned panel: a plain face with a caption bar across its top.
// Children are placed in panel coordinates; the caption bar lies over the
// top `CaptionHeight` pixels.
#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

class TAdvPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int captionHeight READ CaptionHeight WRITE SetCaptionHeight)
    Q_PROPERTY(QColor captionColor READ CaptionColor WRITE SetCaptionColor)
    Q_PROPERTY(QColor captionTextColor READ CaptionTextColor WRITE SetCaptionTextColor)
    Q_PROPERTY(QFont captionFont READ CaptionFont WRITE SetCaptionFont)
    Q_PROPERTY(int indent READ Indent WRITE SetIndent)
    Q_PROPERTY(QColor faceColor READ FaceColor WRITE SetFaceColor)
public:
    explicit TAdvPanel(QWidget* parent = nullptr);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& text);
    int CaptionHeight() const { return captionHeight_; }
    void SetCaptionHeight(int height);
    QColor CaptionColor() const { return captionColor_; }
    void SetCaptionColor(const QColor& color);
    QColor CaptionTextColor() const { return captionTextColor_; }
    void SetCaptionTextColor(const QColor& color);
    QFont CaptionFont() const { return captionFont_; }
    void SetCaptionFont(const QFont& font);
    int Indent() const { return indent_; }
    void SetIndent(int indent);
    QColor FaceColor() const { return faceColor_; }
    void SetFaceColor(const QColor& color);

    // The caption bar's rectangle, for a panel of the given width.
    static QRect CaptionRect(int width, int captionHeight) { return {0, 0, width, captionHeight}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString caption_;
    int captionHeight_ = 30;
    QColor captionColor_;
    QColor captionTextColor_;
    QFont captionFont_;
    int indent_ = 5;
    QColor faceColor_;
};
