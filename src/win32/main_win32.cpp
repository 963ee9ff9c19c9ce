// k360.exe: the dialog on the Win32 host. K360_HEADLESS=1 saves a screenshot
// beside the program and exits; K360_DEMO=1 runs the demo against COM1.
#include "app/config_app.h"
#include "win32/demo_win32.h"
#include "win32/win32_host.h"

#include <cstdlib>
#include <cstring>

namespace
{

bool HeadlessRequested()
{
    const char* headless = std::getenv("K360_HEADLESS");
    return headless != nullptr && std::strcmp(headless, "1") == 0;
}

} // namespace

int main()
{
    Win32Host host;
    if (DemoRequested())
        host.SetShownHook([](Win32Host& h) { StartDemo(h); });
    else if (HeadlessRequested())
        host.SetShownHook([](Win32Host& h) { ScreenshotThenClose(h); });
    CConfigApp app(host);
    return app.InitInstance();
}
