/*
 * Measures a font's average letter width and its height, and scales dialog units by them.
 */
#include "qt/dialog_units.h"

#include <QFontMetrics>

BaseUnits DialogBaseUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int width =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Adding 26, half of the 52 letters, rounds to nearest: 370 gives 7, 390 gives 8.
    return {(width + 26) / 52, metrics.height()};
}

QRect DialogUnitsToPixels(const DialogUnits& units, const BaseUnits& base)
{
    return {ScaleRounded(units.x, base.cx, 4), ScaleRounded(units.y, base.cy, 8), ScaleRounded(units.w, base.cx, 4),
            ScaleRounded(units.h, base.cy, 8)};
}
