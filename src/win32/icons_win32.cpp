/*
 * Draws the program's icons with GDI at the size asked for instead of loading them. The shape is
 * painted on a magenta ground in a 32-bit bitmap; then the pixels are rewritten so that the ground
 * becomes transparent and the rest opaque, and an icon is made of the result. The painters work in
 * design units, which Scaled turns into pixels.
 */
#include "win32/icons_win32.h"
#include "app/resource.h"

#include <windows.h>

#include <cstdint>

namespace
{

constexpr COLORREF kKey = RGB(255, 0, 255); // ground colour, made transparent afterwards

struct Scaled {
    double scale;
    // Adding 0.5 before the cast rounds to the nearest pixel, for coordinates that are not
    // negative. At scale 1.5, (16, 9) becomes (24, 14).
    POINT operator()(double x, double y) const
    {
        return POINT{static_cast<LONG>(x * scale + 0.5), static_cast<LONG>(y * scale + 0.5)};
    }
};

// Fills and outlines the path last recorded in dc, and uses it up. The old objects are selected
// back first because a brush or pen must not be deleted while a DC holds it.
void FillStroke(HDC dc, COLORREF fill, COLORREF line, int width)
{
    HBRUSH brush = CreateSolidBrush(fill);
    HPEN pen = CreatePen(PS_SOLID, width, line);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    StrokeAndFillPath(dc);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

// The apple of the Linux host, on its 32 x 32 design grid.
void PaintApple(HDC dc, const Scaled& at)
{
    const COLORREF brown = RGB(110, 62, 24);
    // The outline is 2 pixels wide from scale 1.5, which is an icon of 48 pixels.
    const int line = at.scale >= 1.5 ? 2 : 1;
    BeginPath(dc);
    POINT start = at(16, 9);
    MoveToEx(dc, start.x, start.y, nullptr);
    // Three points for each curve, two controls and an end, so 15 points make five curves; the
    // last point is the start again, which closes the outline.
    const double body[][2] = {{21, 5},  {30, 7}, {29, 17}, {28, 25}, {23, 31}, {19, 29}, {17, 28}, {15, 28},
                              {13, 29}, {9, 31}, {4, 25},  {3, 17},  {2, 7},   {11, 5},  {16, 9}};
    POINT points[15];
    for (int i = 0; i < 15; ++i)
        points[i] = at(body[i][0], body[i][1]);
    PolyBezierTo(dc, points, 15);
    CloseFigure(dc);
    EndPath(dc);
    FillStroke(dc, RGB(170, 230, 120), brown, line);

    HBRUSH highlight = CreateSolidBrush(RGB(215, 250, 180));
    HGDIOBJ oldBrush = SelectObject(dc, highlight);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    const POINT a = at(7, 12), b = at(12, 19);
    Ellipse(dc, a.x, a.y, b.x, b.y);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(highlight);

    HPEN stem = CreatePen(PS_SOLID, line + 1, brown);
    oldPen = SelectObject(dc, stem);
    const POINT s0 = at(16, 9), s1 = at(17.5, 3);
    MoveToEx(dc, s0.x, s0.y, nullptr);
    LineTo(dc, s1.x, s1.y);
    SelectObject(dc, oldPen);
    DeleteObject(stem);

    BeginPath(dc);
    const POINT l0 = at(18, 6);
    MoveToEx(dc, l0.x, l0.y, nullptr);
    // Two curves, out to (28, 3) and back to the start at (18, 6).
    const double leaf[][2] = {{20, 1}, {26, 1}, {28, 3}, {25, 7}, {21, 8}, {18, 6}};
    POINT leafPoints[6];
    for (int i = 0; i < 6; ++i)
        leafPoints[i] = at(leaf[i][0], leaf[i][1]);
    PolyBezierTo(dc, leafPoints, 6);
    CloseFigure(dc);
    EndPath(dc);
    FillStroke(dc, RGB(40, 160, 50), RGB(30, 110, 30), 1);
}

// A filled dot 9 pixels across on a 16 x 16 design grid.
void PaintDot(HDC dc, const Scaled& at, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    const POINT a = at(3, 3), b = at(13, 13);
    Ellipse(dc, a.x, a.y, b.x, b.y);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
}

} // namespace

// Gives an HICON that the caller owns, or null for an unknown id or when the bitmap or icon cannot
// be made. A size of 0 or less means the natural one, 32 for the apple and 16 for the dots.
void* DrawIconHandle(int iconId, int size)
{
    if (iconId != IDI_APPLE && iconId != IDI_DOT_BLACK && iconId != IDI_DOT_RED) return nullptr;
    const int natural = iconId == IDI_APPLE ? 32 : 16;
    if (size <= 0) size = natural;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP colour = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (colour == nullptr || bits == nullptr) {
        DeleteDC(dc);
        return nullptr;
    }
    HGDIOBJ old = SelectObject(dc, colour);
    HBRUSH ground = CreateSolidBrush(kKey);
    RECT all{0, 0, size, size};
    FillRect(dc, &all, ground);
    DeleteObject(ground);
    // An apple of 48 pixels gets 48 / 32 = 1.5, a dot of 32 pixels 32 / 16 = 2.
    const Scaled at{double(size) / natural};
    if (iconId == IDI_APPLE)
        PaintApple(dc, at);
    else
        PaintDot(dc, at, iconId == IDI_DOT_RED ? RGB(230, 0, 0) : RGB(0, 0, 0));
    // GDI may still hold drawing calls in a batch; they must reach the bitmap before its pixels
    // are read directly.
    GdiFlush();
    SelectObject(dc, old);
    DeleteDC(dc);

    // Every pixel but the ground is opaque.
    auto* pixel = static_cast<uint32_t*>(bits);
    // kKey as a pixel. A COLORREF has red in its low byte and a pixel has blue there, but with
    // both at 255 the value is the same. A shape painted in exactly this colour would vanish too.
    const uint32_t key = 0x00FF00FF;
    // GDI leaves no useful alpha, so the top byte is ignored in the comparison and then set: the
    // red dot's 0x00E60000 becomes 0xFFE60000, and the ground becomes 0.
    for (int i = 0; i < size * size; ++i)
        pixel[i] = (pixel[i] & 0x00FFFFFF) == key ? 0 : (pixel[i] | 0xFF000000);

    HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
    ICONINFO icon{};
    icon.fIcon = TRUE;
    icon.hbmColor = colour;
    icon.hbmMask = mask;
    HICON handle = CreateIconIndirect(&icon);
    // CreateIconIndirect copies both bitmaps, so these are deleted whether or not it succeeded.
    DeleteObject(colour);
    DeleteObject(mask);
    return handle;
}
