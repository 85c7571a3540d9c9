// SPDX-License-Identifier: GPL-3.0-or-later
// SIGINT, SIGTERM and SIGHUP close the main window the way its close box
// does, so that a console stopped from a terminal or by its launcher still
// stores its port settings on the way out, and end the program even while
// modal boxes are open.
#pragma once

class QWidget;

// Call once, after the window exists; signals arriving before the event loop
// runs are handled as soon as it does.
void CloseOnTerminationSignals(QWidget* window);
