/*
 * Repaints a window, copies its client area into a bitmap and has GDI+ write that as a PNG; the
 * result is false when GDI+ does not start or the save fails.
 */
#include "win32/screenshot_win32.h"

#include "platform/win32/wide_path.h"

#include <windows.h>

#include <gdiplus.h>

namespace
{

// GDI+'s PNG encoder.
const CLSID kPngEncoder = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};

HBITMAP CaptureClient(HWND window)
{
    // Paints the window and its children before returning, so the copy below takes no stale
    // pixels.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT client{};
    GetClientRect(window, &client);
    HDC source = GetDC(window);
    HDC memory = CreateCompatibleDC(source);
    HBITMAP bitmap = CreateCompatibleBitmap(source, client.right, client.bottom);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, client.right, client.bottom, source, 0, 0, SRCCOPY);
    // GDI+ must not be given a bitmap still selected into a DC.
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(window, source);
    return bitmap;
}

} // namespace

bool SaveWindowAsPng(void* window, const std::string& utf8Path)
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
    bool saved = false;
    HBITMAP bitmap = CaptureClient(static_cast<HWND>(window));
    {
        // The inner block destroys the image before its bitmap is deleted and GDI+ shuts down.
        Gdiplus::Bitmap image(bitmap, nullptr);
        saved = image.Save(PathFromUtf8(utf8Path).c_str(), &kPngEncoder, nullptr) == Gdiplus::Ok;
    }
    DeleteObject(bitmap);
    Gdiplus::GdiplusShutdown(token);
    return saved;
}
