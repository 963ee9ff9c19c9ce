#include "platform/win32/message_pump.h"

#include <windows.h>

namespace
{

// The program's posted message (the host's WM_APP + 9) waits with the input.
constexpr UINT kHeldPosted = WM_APP + 9;

struct Range {
    UINT first, last;
};

// Everything but non-client mouse input (0xA0-0xAD), keys (0x100-0x109),
// WM_SYSCOMMAND and WM_TIMER (0x112-0x113), mouse input (0x200-0x20E) and
// the held posted message.
constexpr Range kServed[] = {
    {0x0001, 0x009F},        {0x00AE, 0x00FF},         {0x010A, 0x0111},
    {0x0114, 0x01FF},        {0x020F, kHeldPosted - 1}, {kHeldPosted + 1, 0xFFFF},
};

} // namespace

void ServeAllButInput()
{
    MSG msg;
    // Sent messages are served by any peek, even one that finds nothing.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    for (const Range& r : kServed) {
        while (PeekMessageW(&msg, nullptr, r.first, r.last, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

void ServeAllButInputFor(unsigned ms)
{
    ServeAllButInput();
    // Wakes for what came since the peeks above; held input does not wake it again.
    MsgWaitForMultipleObjectsEx(0, nullptr, ms, QS_ALLINPUT, 0);
}

namespace
{
int g_shownWaits = 0; // GUI thread only
} // namespace

ShownWait::ShownWait()
{
    ++g_shownWaits;
    SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32514))); // IDC_WAIT
}

ShownWait::~ShownWait()
{
    --g_shownWaits;
    // The cursor of whatever is under the mouse, asked for again.
    POINT at{};
    GetCursorPos(&at);
    SetCursorPos(at.x, at.y);
}

bool WaitShown()
{
    return g_shownWaits > 0;
}
