// k360.exe: the dialog on the Win32 host. K360_HEADLESS=1 (or --screenshot
// FILE) saves the dialog as a picture and exits. It has no demo: a program
// that programs a radio nobody pressed a button for is no part of it (the
// tests' k360demo.exe is, on a simulated radio of theirs).
#include "app/command_line.h"
#include "app/config_app.h"
#include "win32/demo_win32.h"
#include "win32/parent_console.h"
#include "win32/win32_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

bool HeadlessRequested()
{
    const char* headless = std::getenv("K360_HEADLESS");
    return headless != nullptr && std::strcmp(headless, "1") == 0;
}

const char* const kUsage =
    "usage: k360 [options] [PORT]\n"
    "K360 Config: a serial terminal and the configuration panel of a UHF data-radio\n"
    "modem on a serial port (Chinese interface).\n"
    "PORT (COM3) is opened once the window is up, as the open button does.\n"
    "\n"
    "Options:\n"
    "  --screenshot FILE  save the dialog as a PNG picture once it is shown, then close\n"
    "  --version          print the version and exit\n"
    "  -h, --help         print this text and exit\n"
    "\n"
    "Environment:\n"
    "  K360_HEADLESS=1    save the dialog as k360-dialog.png in the current folder and exit\n"
    "  APPDATA            the data folder is %APPDATA%\\k360\\: the send box\n"
    "                     (digitalserial.txt) and the eight frequencies (frequency.txt)\n"
    "\n"
    "Ports: the system's serial ports (HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM).\n";

} // namespace

int main(int argc, char** argv)
{
    const ProgramOptions options = ParseProgramOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (options.action != ProgramOptions::Action::Run) UseParentConsole();
    if (const std::optional<int> exitCode = AnswerWithoutWindow(options, kUsage)) return *exitCode;

    Win32Host host;
    if (!options.screenshot.empty())
        host.SetShownHook([path = options.screenshot](Win32Host& h) { ScreenshotThenClose(h, path); });
    else if (HeadlessRequested())
        host.SetShownHook(
            [](Win32Host& h) { ScreenshotThenClose(h, "k360-dialog.png"); });
    CConfigApp app(host);
    app.SetStartPort(options.port);
    return app.InitInstance();
}
