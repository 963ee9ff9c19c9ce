/*
 * Counts console stop events and measures the terminal on standard error; the system runs the
 * handler on another thread, hence the atomics.
 */
#include "platform/console.h"

#include <atomic>
#include <cstdlib>
#include <io.h>
#include <windows.h>

namespace
{

std::atomic<int> g_stopRequests{0};
std::atomic<int> g_exitStatus{130};

BOOL WINAPI OnConsoleEvent(DWORD)
{
    // The first event is only counted, for StopRequests to report; a second ends the process at
    // once, without running destructors.
    if (g_stopRequests.fetch_add(1) > 0) std::_Exit(g_exitStatus.load());
    return TRUE;
}

} // namespace

bool StandardErrorIsTerminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

int StandardErrorColumns()
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
    // Right is inclusive: 0 to 119 makes 120 columns.
    return info.srWindow.Right - info.srWindow.Left + 1;
}

void CatchStopRequests(int exitStatus)
{
    g_exitStatus = exitStatus;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

int StopRequests()
{
    return g_stopRequests.load();
}

int HangUps()
{
    return 0;
}
