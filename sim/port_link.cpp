#include "port_link.h"

#include <filesystem>
#include <system_error>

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
    if (fs::exists(st)) {
        if (!fs::is_symlink(st)) {
            error = link.string() + " exists and is not a symbolic link";
            return false;
        }
        fs::remove(link, ec);
    }
    fs::create_symlink(target, link, ec);
    if (ec) {
        error = link.string() + ": " + ec.message();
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
