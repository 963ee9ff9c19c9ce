// Dialog units to pixels, with the dialog font's base units, as dialog
// templates are laid out: a horizontal unit is a quarter of the font's average
// character width, a vertical unit an eighth of its height.
#pragma once

#include "app/dialog_template.h"

#include <QFont>
#include <QRect>

struct BaseUnits {
    int cx = 0; // average width of "A".."Z" "a".."z", rounded
    int cy = 0; // the font's height
};

BaseUnits DialogBaseUnits(const QFont& font);
// value * numerator / denominator, rounded half away from zero.
int MulDiv(int value, int numerator, int denominator);
QRect DialogUnitsToPixels(const DialogUnits& units, const BaseUnits& base);
