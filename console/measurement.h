// SPDX-License-Identifier: GPL-3.0-or-later
// Texts of the live measurement read-outs.
#pragma once

#include <QLocale>
#include <QString>

// The coil current read-out: the shortest general form (at most 15
// significant digits, no trailing zeros) with the locale's decimal
// separator and no grouping: 1.234 (or 1,234), 0.5, 2, 0.
QString CurrentReadout(double amperes, const QLocale& locale = QLocale());
