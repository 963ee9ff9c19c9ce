#include "platform/posix/device_access.h"

#include <cerrno>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace
{

std::string GroupName(gid_t gid)
{
    std::vector<char> buffer(4096);
    group entry{};
    group* found = nullptr;
    while (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    return found != nullptr && found->gr_name != nullptr ? std::string(found->gr_name) : std::to_string(gid);
}

// The process's own groups: what the kernel checks, so a group joined since
// the login does not count until the user logs in again.
bool InGroup(gid_t gid)
{
    if (getegid() == gid) return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int n = getgroups(count, groups.data());
    for (int i = 0; i < n; ++i)
        if (groups[static_cast<size_t>(i)] == gid) return true;
    return false;
}

} // namespace

void DescribeAccess(const std::string& devicePath, LineError& error)
{
    error.accessDenied = true;
    struct stat st {
    };
    if (stat(devicePath.c_str(), &st) != 0) return;
    error.deviceGroup = GroupName(st.st_gid);
    error.inDeviceGroup = InGroup(st.st_gid);
}
