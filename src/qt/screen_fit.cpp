/*
 * Measures the room a screen leaves a window and, given such a room, picks the dialog template's
 * base units through FitBaseUnits.
 */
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
    const PixelSize size = TemplatePixels(dialog, base);
    return {size.width, size.height};
}

BaseUnits FittingUnits(const DialogTemplate& dialog, const QFont& font, QSize room)
{
    const BaseUnits natural = DialogBaseUnits(font);
    // WindowRoom's result is invalid for a null screen; the font's own units then stand.
    if (!room.isValid()) return natural;
    return FitBaseUnits(dialog, natural, QFontInfo(font).pixelSize(), {room.width(), room.height()});
}
