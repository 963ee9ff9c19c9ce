// Fitting the dialog to the screen it opens on. Where the template at the
// dialog font's own base units is larger than the screen's room, the units
// shrink towards the font's em size (the proportions the template was drawn
// for); where even that does not fit, the window scrolls.
#pragma once

#include "app/dialog_template.h"
#include "qt/dialog_units.h"

#include <QFont>
#include <QSize>

class QScreen;

// The room a window has on `screen`: its available area less a window
// manager's title bar and borders (known only once the window is shown).
QSize WindowRoom(const QScreen* screen);
// The largest base units, between the font's own and its em size, at which
// the template fits `room`; the smallest when none does.
BaseUnits FittingUnits(const DialogTemplate& dialog, const QFont& font, QSize room);
// The template's size in pixels at `base`.
QSize TemplateSize(const DialogTemplate& dialog, const BaseUnits& base);
