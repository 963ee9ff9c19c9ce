// Fitting dialog template 102 to the room a window has, for every host: where
// the template at the dialog font's own base units is larger than the room,
// the units shrink towards the font's em size (the proportions the template
// was drawn for); where even that does not fit, the host's window scrolls.
#pragma once

#include "app/dialog_template.h"

// A font's dialog base units in pixels.
struct BaseUnits {
    int cx = 0; // average width of "A".."Z" "a".."z", rounded
    int cy = 0; // the font's height
};

struct PixelSize {
    int width = 0, height = 0;
};

// value * numerator / denominator, rounded half away from zero, as dialog units are mapped.
int ScaleRounded(int value, int numerator, int denominator);
// The template's size in pixels at `base`.
PixelSize TemplatePixels(const DialogTemplate& dialog, const BaseUnits& base);
// The largest base units, from `natural` down to a height a little under the
// font's em size (emPixels), at which the template fits `room`; the smallest
// when none does.
BaseUnits FitBaseUnits(const DialogTemplate& dialog, const BaseUnits& natural, int emPixels, PixelSize room);
