// SPDX-License-Identifier: GPL-3.0-or-later
// A button of the main window's tool bar: a 32 x 32 glyph, raised under the
// mouse, its hint in the status bar and as its tool tip.
#pragma once

#include "syscolors.h"

#include <QIcon>
#include <QRect>
#include <QString>
#include <QToolButton>

inline QToolButton* MakeToolButton(QWidget* parent, const char* name, const QIcon& icon, const QString& hint,
                                   QRect geometry)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoRaise(true);
    b->setIcon(icon);
    b->setIconSize(QSize(32, 32));
    b->setGeometry(geometry);
    b->setFocusPolicy(Qt::NoFocus);
    SetHint(b, hint);
    return b;
}
