// k360demo.exe: the demo of the Win32 dialog, for the Windows tests; it is
// never installed. It runs only on the port the caller names as the one of
// a simulated radio it started (K360_DEMO_PORT=COMn), with a data folder of
// its own, so no other device is reached and the user's files stay as they
// are.
#include "app/config_app.h"
#include "win32/demo_win32.h"
#include "win32/win32_host.h"

#include "win32/windows_api.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{

// "COMn" with n 1-255, or empty.
std::string DemoPort()
{
    const char* port = std::getenv("K360_DEMO_PORT");
    if (port == nullptr || std::string(port).rfind("COM", 0) != 0) return {};
    const std::string digits = std::string(port).substr(3);
    if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos ||
        digits[0] == '0' || std::stoi(digits) > 255)
        return {};
    return port;
}

} // namespace

int main()
{
    const std::string port = DemoPort();
    if (port.empty()) {
        std::fputs("k360demo: K360_DEMO_PORT=COMn must name the port of the simulated radio you started;\n"
                   "the demo programs the radio there. Nothing was opened.\n",
                   stderr);
        return 2;
    }
    // The dialog's data folder is %APPDATA%\k360\: a private one for the demo.
    std::error_code ec;
    const std::filesystem::path data =
        std::filesystem::temp_directory_path(ec) / ("k360-demo-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(data, ec);
    if (ec || !SetEnvironmentVariableW(L"APPDATA", data.wstring().c_str())) {
        std::fputs("k360demo: no private data folder for the demo. Nothing was opened.\n", stderr);
        return 1;
    }
    int result = 1;
    {
        Win32Host host;
        host.SetShownHook([&port](Win32Host& h) { StartDemo(h, port); });
        CConfigApp app(host);
        result = app.InitInstance();
    }
    std::filesystem::remove_all(data, ec);
    return DemoSucceeded() ? result : 1;
}
