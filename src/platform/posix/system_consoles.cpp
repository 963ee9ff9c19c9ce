/*
 * Gathers the device numbers of the system's consoles from two kernel listings and checks paths
 * against them. Both readers add to one set, so a console found in both counts once, and a listing
 * that cannot be opened adds nothing. Matching is by device number, so a symlink or a second node
 * of the same device is still recognised. The listings are read afresh on each call.
 */
#include "platform/posix/system_consoles.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace
{

constexpr unsigned kTtyMajor = 4;        // tty0 (the foreground virtual console) and tty1-63
constexpr unsigned kLastVirtualConsole = 63;
constexpr unsigned kAuxMajor = 5;        // 5:0 /dev/tty, 5:1 /dev/console

// "4:64" as the kernel writes a device number; false for anything else.
bool ParseDeviceNumber(const std::string& text, dev_t& out)
{
    unsigned major = 0, minor = 0;
    char colon = 0;
    std::istringstream in(text);
    if (!(in >> major >> colon >> minor) || colon != ':') return false;
    out = makedev(major, minor);
    return true;
}

bool DeviceOfTty(const std::string& sysClassTty, const std::string& name, dev_t& out)
{
    // The name becomes one folder below sysClassTty; a slash or leading dot, as in "../x", could
    // lead out of it.
    if (name.empty() || name.find('/') != std::string::npos || name[0] == '.') return false;
    std::ifstream in(sysClassTty + "/" + name + "/dev");
    std::string text;
    return static_cast<bool>(in >> text) && ParseDeviceNumber(text, out);
}

// Each line of /proc/consoles: the name, its flags, and last the device number.
void ReadProcConsoles(const PortNamespaceRoots& roots, std::set<dev_t>& out)
{
    std::ifstream in(roots.procConsoles);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string name, word, last;
        words >> name;
        // Flags may contain spaces: "ttyS0 -W- (EC p a) 4:64" must leave "4:64" in last.
        while (words >> word)
            last = word;
        dev_t device = 0;
        // Without a number at the end of the line, the name is looked up in sysfs.
        if (ParseDeviceNumber(last, device) || DeviceOfTty(roots.sysClassTty, name, device)) out.insert(device);
    }
}

void ReadActiveConsoles(const PortNamespaceRoots& roots, std::set<dev_t>& out)
{
    std::ifstream in(roots.sysClassTty + "/console/active");
    for (std::string name; in >> name;) {
        dev_t device = 0;
        if (DeviceOfTty(roots.sysClassTty, name, device)) out.insert(device);
    }
}

} // namespace

std::set<dev_t> SystemConsoleDevices(const PortNamespaceRoots& roots)
{
    // Present even when neither listing can be read.
    std::set<dev_t> consoles = {makedev(kAuxMajor, 0), makedev(kAuxMajor, 1)};
    ReadProcConsoles(roots, consoles);
    ReadActiveConsoles(roots, consoles);
    // tty0 is whichever virtual console is in front.
    if (consoles.count(makedev(kTtyMajor, 0)) != 0)
        for (unsigned n = 1; n <= kLastVirtualConsole; ++n)
            consoles.insert(makedev(kTtyMajor, n));
    return consoles;
}

bool IsSystemConsolePath(const std::string& path, const PortNamespaceRoots& roots)
{
    struct stat st {
    };
    // A path that cannot be examined answers false, the same as an ordinary device.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    return SystemConsoleDevices(roots).count(st.st_rdev) != 0;
}
