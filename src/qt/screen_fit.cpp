#include "qt/screen_fit.h"

#include <QFontInfo>
#include <QScreen>

namespace
{

// A title bar and borders as common window managers draw them.
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 40;

} // namespace

QSize WindowRoom(const QScreen* screen)
{
    if (!screen) return {};
    const QSize available = screen->availableGeometry().size();
    return {available.width() - kFrameWidth, available.height() - kFrameHeight};
}

QSize TemplateSize(const DialogTemplate& dialog, const BaseUnits& base)
{
    return DialogUnitsToPixels({0, 0, dialog.width, dialog.height}, base).size();
}

BaseUnits FittingUnits(const DialogTemplate& dialog, const QFont& font, QSize room)
{
    const BaseUnits natural = DialogBaseUnits(font);
    const int smallest = std::min(natural.cy, std::max(1, QFontInfo(font).pixelSize()));
    BaseUnits base = natural;
    for (int cy = natural.cy; cy >= smallest; --cy) {
        base = {std::max(1, MulDiv(natural.cx, cy, natural.cy)), cy};
        const QSize size = TemplateSize(dialog, base);
        if (!room.isValid() || (size.width() <= room.width() && size.height() <= room.height())) break;
    }
    return base;
}
