/*
 * Places the program's data under the user's configuration folder, creating it on each request.
 */
#include "platform/data_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace
{

std::string ConfigHome()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative value is passed over, so the folder never depends on the working directory.
    if (xdg != nullptr && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.config";
}

} // namespace

std::string DataFolder()
{
    const std::string folder = ConfigHome() + "/k360/";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

std::string PortsFolder()
{
    return DataFolder() + "ports/";
}
