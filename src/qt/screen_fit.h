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

// A title bar and borders as common window managers draw them, for as long
// as the window's own are not known (until the window manager frames it).
QSize AssumedFrame();
// The room a window has on `screen`: its available area (without the
// desktop's panels) less the window's title bar and borders.
QSize WindowRoom(const QScreen* screen, QSize frame = AssumedFrame());
// The largest base units, between the font's own and its em size, at which
// the template fits `room`; the smallest when none does.
BaseUnits FittingUnits(const DialogTemplate& dialog, const QFont& font, QSize room);
// The template's size in pixels at `base`.
QSize TemplateSize(const DialogTemplate& dialog, const BaseUnits& base);
