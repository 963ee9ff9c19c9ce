#include "qt/screen_fit.h"

#include <QFontInfo>
#include <QScreen>

QSize AssumedFrame()
{
    return {8, 40};
}

QSize WindowRoom(const QScreen* screen, QSize frame)
{
    if (!screen) return {};
    const QSize available = screen->availableGeometry().size();
    return {available.width() - frame.width(), available.height() - frame.height()};
}

QSize TemplateSize(const DialogTemplate& dialog, const BaseUnits& base)
{
    return DialogUnitsToPixels({0, 0, dialog.width, dialog.height}, base).size();
}

BaseUnits FittingUnits(const DialogTemplate& dialog, const QFont& font, QSize room)
{
    const BaseUnits natural = DialogBaseUnits(font);
    // A line of the template may be a little tighter than the font's em
    // size: a desktop's panels take about that much from a laptop's screen.
    const int em = std::max(1, QFontInfo(font).pixelSize());
    const int smallest = std::min(natural.cy, em - em / 12);
    BaseUnits base = natural;
    for (int cy = natural.cy; cy >= smallest; --cy) {
        base = {std::max(1, MulDiv(natural.cx, cy, natural.cy)), cy};
        const QSize size = TemplateSize(dialog, base);
        if (!room.isValid() || (size.width() <= room.width() && size.height() <= room.height())) break;
    }
    return base;
}
