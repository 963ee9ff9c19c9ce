// The native dialog on the screen it opens on: the window lies inside the
// monitor's work area, and every control can be seen, at once or by
// scrolling. tests/win32/run-under-wine runs it on a laptop's, a netbook's
// and a 1920x1080 screen at 150 %; without a display it is skipped.
#include "app/config_app.h"
#include "app/resource.h"
#include "win32/win32_host.h"
#include "win32/windows_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

RECT RectIn(HWND dialog, HWND w)
{
    RECT r{};
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string Describe(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST(Win32Fit, TheWindowIsOnTheScreenAndEveryControlCanBeSeen)
{
    Win32Host host;
    bool shown = false;
    RECT window{}, work{};
    std::vector<std::string> unseen;
    host.SetShownHook([&](Win32Host& h) {
        shown = true;
        HWND dialog = static_cast<HWND>(h.Window());
        GetWindowRect(dialog, &window);
        MONITORINFO info{};
        info.cbSize = sizeof info;
        GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &info);
        work = info.rcWork;
        // The bottom right corner of the dialog scrolled into view, where it scrolls.
        SendMessageW(dialog, WM_VSCROLL, SB_BOTTOM, 0);
        SendMessageW(dialog, WM_HSCROLL, SB_BOTTOM, 0);
        RECT client{};
        GetClientRect(dialog, &client);
        for (int id : {IDC_DEFAULTS, IDC_FREQ8, IDC_SET}) {
            const RECT r = RectIn(dialog, h.Control(id) != nullptr ? static_cast<HWND>(h.Control(id)) : dialog);
            if (!Inside(r, client))
                unseen.push_back("control " + std::to_string(id) + " at " + Describe(r) + " outside " +
                                 Describe(client));
        }
        h.CloseWindow();
    });
    CConfigApp app(host);
    app.InitInstance();
    if (!shown) GTEST_SKIP() << "no display: the dialog cannot be made here";
    EXPECT_TRUE(Inside(window, work)) << "window " << Describe(window) << ", work area " << Describe(work);
    for (const std::string& u : unseen)
        ADD_FAILURE() << u;
}

} // namespace
