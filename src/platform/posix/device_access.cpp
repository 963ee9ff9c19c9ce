#include "platform/posix/device_access.h"

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace
{

// The name of a group or a user by its id (the number itself when it has
// none), the buffer grown as the system's lookup asks.
template <class Entry, class Id, class Lookup>
std::string NameOf(Id id, Lookup lookup, char* Entry::*name)
{
    std::vector<char> buffer(4096);
    Entry entry{};
    Entry* found = nullptr;
    while (lookup(id, &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    return found != nullptr && found->*name != nullptr ? std::string(found->*name) : std::to_string(id);
}

std::string GroupName(gid_t gid)
{
    return NameOf(gid, getgrgid_r, &group::gr_name);
}

std::string UserName(uid_t uid)
{
    return NameOf(uid, getpwuid_r, &passwd::pw_name);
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

// "crw-rw----", as ls shows it.
std::string ModeText(mode_t mode)
{
    std::string text = S_ISCHR(mode) ? "c" : S_ISBLK(mode) ? "b" : S_ISDIR(mode) ? "d" : "-";
    const char* letters = "rwxrwxrwx";
    for (int bit = 0; bit < 9; ++bit)
        text += (mode & (0400 >> bit)) ? letters[bit] : '-';
    return text;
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
    error.groupMayUse = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    error.deviceOwner = UserName(st.st_uid);
    error.deviceMode = ModeText(st.st_mode);
}
