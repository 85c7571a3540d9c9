// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's colour roles the console's windows are drawn in, taken from
// the application palette so they follow the operator's desktop theme.
#pragma once

#include "vrcolor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QFont>
#include <QKeySequence>
#include <QPalette>
#include <QWidget>

inline QColor clBtnFace() { return QApplication::palette().color(QPalette::Button); }
inline QColor clHotLight() { return QApplication::palette().color(QPalette::Link); }
inline QColor clHighlight() { return QApplication::palette().color(QPalette::Highlight); }
inline QColor clHighlightText() { return QApplication::palette().color(QPalette::HighlightedText); }
inline QColor clWindowText() { return QApplication::palette().color(QPalette::WindowText); }

// Named colours beyond the instrument widgets' own (vrcolor.h), in the same
// 0x00BBGGRR layout; VrColor() turns any of them into a QColor.
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clPurple = 0x800080;

// The windows are laid out for Tahoma and Segoe UI, which few Linux desktops
// have. Where they are missing, a face of nearly the same width stands in
// (Liberation Sans, Arial's metrics), so captions fit where they were meant
// to; the desktop's own fallback is usually much wider.
inline void InstallFontSubstitutes()
{
    static const bool done = [] {
        for (const char* family : {"Tahoma", "Segoe UI"})
            QFont::insertSubstitutions(QLatin1String(family),
                                       {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                        QStringLiteral("DejaVu Sans Condensed")});
        return true;
    }();
    (void)done;
}

// A font by family and character height in pixels.
inline QFont PixelFont(const QString& family, int pixels, bool bold = false)
{
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Sets a widget's text colour through its palette.
template <class W>
void SetTextColor(W* w, const QColor& color)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    w->setPalette(p);
}

// The hint of a control: its tool tip and what the status bar shows. It also
// names the control to a screen reader unless it has a name already or is a
// button with a caption (the caption names it, the tool tip describes it).
inline void SetHint(QWidget* w, const QString& hint)
{
    w->setToolTip(hint);
    w->setStatusTip(hint);
    const auto* button = qobject_cast<QAbstractButton*>(w);
    if (w->accessibleName().isEmpty() && !(button && !button->text().isEmpty()))
        w->setAccessibleName(hint.trimmed());
}

// The hint of a control reached by `keys`: the tool tip tells the keys
// ("Open log file (Ctrl+O)"), the status bar shows the hint alone.
inline void SetHint(QWidget* w, const QString& hint, const QKeySequence& keys)
{
    SetHint(w, hint);
    w->setToolTip(hint + QStringLiteral(" (") + keys.toString(QKeySequence::PortableText) + QLatin1Char(')'));
}
