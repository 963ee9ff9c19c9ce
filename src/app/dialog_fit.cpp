#include "app/dialog_fit.h"

#include <algorithm>

int ScaleRounded(int value, int numerator, int denominator)
{
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

PixelSize TemplatePixels(const DialogTemplate& dialog, const BaseUnits& base)
{
    return {ScaleRounded(dialog.width, base.cx, 4), ScaleRounded(dialog.height, base.cy, 8)};
}

BaseUnits FitBaseUnits(const DialogTemplate& dialog, const BaseUnits& natural, int emPixels, PixelSize room)
{
    // A line of the template may be a little tighter than the font's em
    // size: a desktop's panels take about that much from a laptop's screen.
    const int em = std::max(1, emPixels);
    const int smallest = std::min(natural.cy, em - em / 12);
    BaseUnits base = natural;
    for (int cy = natural.cy; cy >= smallest; --cy) {
        base = {std::max(1, ScaleRounded(natural.cx, cy, natural.cy)), cy};
        const PixelSize size = TemplatePixels(dialog, base);
        if (size.width <= room.width && size.height <= room.height) break;
    }
    return base;
}
