#include "qt/dialog_units.h"

#include <QFontMetrics>

BaseUnits DialogBaseUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int width =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(width + 26) / 52, metrics.height()};
}

int MulDiv(int value, int numerator, int denominator)
{
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

QRect DialogUnitsToPixels(const DialogUnits& units, const BaseUnits& base)
{
    return {MulDiv(units.x, base.cx, 4), MulDiv(units.y, base.cy, 8), MulDiv(units.w, base.cx, 4),
            MulDiv(units.h, base.cy, 8)};
}
