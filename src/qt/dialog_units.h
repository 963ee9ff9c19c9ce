// Dialog units to pixels, with the dialog font's base units, as dialog
// templates are laid out: a horizontal unit is a quarter of the font's average
// character width, a vertical unit an eighth of its height.
#pragma once

#include "app/dialog_fit.h"
#include "app/dialog_template.h"

#include <QFont>
#include <QRect>

BaseUnits DialogBaseUnits(const QFont& font);
QRect DialogUnitsToPixels(const DialogUnits& units, const BaseUnits& base);
