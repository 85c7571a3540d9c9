// SPDX-License-Identifier: GPL-3.0-or-later
#include "measurement.h"

QString CurrentReadout(double amperes, const QLocale& locale)
{
    // Works on a copy, so the caller's locale keeps its grouping.
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(amperes, 'g', 15);
}
