// Fitting the native dialog to the monitor it opens on, as the Linux host
// does: where the template at the dialog font's base units is larger than the
// monitor's work area, the controls move closer (tighter units, down to a
// little under the font's em size); where even that does not fit, the
// window takes the work area and scrolls.
#pragma once

#include "app/dialog_template.h"

#include <cstdint>

struct HWND__;
// Run once the dialog manager has made the controls at the monitor's DPI,
// before the texts are given their room.
void FitToMonitor(HWND__* dialog, const DialogTemplate& t);
// The dialog's scroll bars and the mouse wheel: WM_VSCROLL, WM_HSCROLL or
// WM_MOUSEWHEEL; false for a message that scrolls nothing.
bool ScrollDialog(HWND__* dialog, unsigned message, uintptr_t wParam);
