// Fitting the native dialog to the monitor it opens on, as the Linux host
// does: where the template at the dialog font's base units is larger than the
// monitor's work area, the controls move closer (tighter units, down to a
// little under the font's em size); where even that does not fit, the
// window takes the work area and scrolls.
#pragma once

#include "app/dialog_fit.h"
#include "app/dialog_template.h"

#include <cstdint>

#include <vector>

struct HWND__;
struct HFONT__;
struct tagRECT;

// Where the dialog manager put each control, at the units it used.
struct PlacedControl {
    HWND__* window;
    int left, top, right, bottom; // in the client area; a drop-down list with its list
};
struct DialogPlacement {
    BaseUnits units;
    std::vector<PlacedControl> controls;
};
// Taken once the dialog is made, before anything moves a control.
DialogPlacement PlacementOf(HWND__* dialog);
// Run once the dialog manager has made the controls at the monitor's DPI,
// before the texts are given their room. The units the controls now stand at.
BaseUnits FitToMonitor(HWND__* dialog, const DialogTemplate& t);
// The template's font for `dpi` (the caller deletes it).
HFONT__* DialogFontFor(HWND__* dialog, const DialogTemplate& t, int dpi);
// The window moved to a monitor of another DPI (WM_DPICHANGED): every control
// takes `font` (the template's font at the new DPI) and is placed anew from
// `placement` (one made since from the units `placedAt` it stands at) at
// the units that font fits the new monitor with, as on an open there; the window takes the rect the system suggests (kept inside that
// monitor's work area) and scrolls where the dialog does not fit it. The
// new units; the texts are given their room afterwards.
BaseUnits FollowDpiChange(HWND__* dialog, const DialogTemplate& t, const DialogPlacement& placement,
                          const BaseUnits& placedAt, HFONT__* font, const tagRECT& suggested);
// The dialog's scroll bars and the mouse wheel: WM_VSCROLL, WM_HSCROLL or
// WM_MOUSEWHEEL; false for a message that scrolls nothing.
bool ScrollDialog(HWND__* dialog, unsigned message, uintptr_t wParam);
