// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter store: the motor parameters as string values under
// HKEY_CURRENT_USER\Tarmisk (through the settings accessor), and the
// start-up load that fills the parameter panel and the port's settings.
#pragma once

#include "settings.h"

#include <QString>
#include <QStringList>

class TComPort;
class TSetPanel;

namespace Store {
inline const QString FirstName = QStringLiteral("First");
inline const QString FirstText = QStringLiteral("First time ok");
inline const QString ModeName = QStringLiteral("Mode");
inline const QString DefaultValue = QStringLiteral("0");
inline const QString DefaultMode = QStringLiteral("2");
} // namespace Store

// The start-up load: first-run defaults when "First" is not "First time ok",
// the fourteen texts and the mode into the panel, then the port's own
// settings. A bad value does not stop the load: the texts of every problem
// met, each once, are returned for one error box at the end.
QStringList LoadParameters(TSetPanel& panel, TComPort& port);
