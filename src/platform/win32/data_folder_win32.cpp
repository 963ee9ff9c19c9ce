// The data folder on Windows: %APPDATA%\k360\ (the Windows folder of old
// needs administrator rights to write).
#include "platform/data_folder.h"

#include "platform/win32/wide_path.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

namespace
{

std::filesystem::path AppData()
{
    wchar_t buffer[MAX_PATH * 2];
    const DWORD n = GetEnvironmentVariableW(L"APPDATA", buffer, static_cast<DWORD>(std::size(buffer)));
    if (n == 0 || n >= std::size(buffer)) return std::filesystem::current_path();
    return std::filesystem::path(buffer);
}

} // namespace

std::string DataFolder()
{
    const std::filesystem::path folder = AppData() / L"k360";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return PathToUtf8(folder) + "\\";
}

std::string PortsFolder()
{
    return DataFolder() + "ports\\";
}
