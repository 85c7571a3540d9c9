// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader is told of an instrument: the name its window gives
// it (accessibleName) and the value it shows now, as text: the digits'
// number with its unit, the arrow's direction, the thermometer's and the
// line meter's value. An instrument names its value in a Q_PROPERTY called
// AccessibleValue and calls VrAccessibleValueChanged when it changes.
#pragma once

class QWidget;

// Registers the instruments' accessible interface with Qt once; every
// instrument's constructor calls it.
void InstallVrAccessible();

// Tells an assistive tool listening now that `w` shows a new value; costs a
// test of a flag when none listens.
void VrAccessibleValueChanged(QWidget* w);
