#include "port_link.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

std::string PortLinkPath(const std::string& folder, int number)
{
    return (fs::path(folder) / ("COM" + std::to_string(number))).string();
}

bool CreatePortLink(const std::string& folder, int number, const std::string& target, std::string& error)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path link = PortLinkPath(folder, number);
    const fs::file_status st = fs::symlink_status(link, ec);
    if (fs::exists(st) && !fs::is_symlink(st)) {
        error = link.string() + " exists and is not a symbolic link";
        return false;
    }
    // Made beside it and renamed over it: an earlier link (one a killed
    // simulator left, say) is replaced in one step, and COMn never points at
    // a half-made name.
    const fs::path made =
        fs::path(folder) / (".COM" + std::to_string(number) + "." + std::to_string(getpid()));
    fs::remove(made, ec);
    fs::create_symlink(target, made, ec);
    if (!ec) fs::rename(made, link, ec);
    if (ec) {
        error = link.string() + ": " + ec.message();
        fs::remove(made, ec);
        return false;
    }
    return true;
}

void RemovePortLink(const std::string& folder, int number, const std::string& target)
{
    std::error_code ec;
    const fs::path link = PortLinkPath(folder, number);
    if (!fs::is_symlink(fs::symlink_status(link, ec))) return;
    if (fs::read_symlink(link, ec) != fs::path(target)) return;
    fs::remove(link, ec);
}
