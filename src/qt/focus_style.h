// The focused control, clearly marked: the platform style's focus cues (a
// dotted rectangle, a light highlight) are barely visible on the dialog's
// teal, so every control with the focus gets a solid frame in the dialog's
// text colour instead, on the widgets of the program and of its boxes.
#pragma once

#include <QColor>

// Puts the style in place for the whole application (once).
void InstallFocusStyle(QColor frame);
