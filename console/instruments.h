// SPDX-License-Identifier: GPL-3.0-or-later
// The settings this console gives its instruments: the ammeter and the
// thermometer of the measurement panel.
#pragma once

class TvrLineMeter;
class TvrThermoMeter;

// Configures a meter as the console's ammeter: 97 x 273 at (280, 438),
// vertical, scale 0 to 10 A with a tick and a label at every ampere, bands
// green 0-5, yellow 2-5, red 5-10, peak markers as triangles at 70 (red) and
// 140 (yellow), set point and value markers hidden, value 100, Arial 13 px
// blue, hint "Ampere Meter". Runs as one loading step, so no peak is tracked
// and one repaint follows.
void ConfigureAmperMeter(TvrLineMeter& meter);

// The console's thermometer: scale 50 to 100, major step 20, minor step 4,
// offset 30, ticks 25 and 4 px, black scale, label format "%s", no markers,
// value 100 (peaks reset to it), font Arial 13 px black. Runs inside one
// update bracket, so one repaint follows. Position, size and hint are the
// window's to set.
void ConfigureThermoMeter(TvrThermoMeter& meter);
