// Which other processes have a device open, as fuser finds them: every
// descriptor under /proc/<pid>/fd that reaches the same device node.
#include "platform/port_names.h"
#include "platform/posix/pseudo_terminal.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// Skips entries of the process folder such as "self" or "meminfo"; "812" passes.
bool IsPid(const std::string& name)
{
    if (name.empty()) return false;
    for (char c : name)
        if (c < '0' || c > '9') return false;
    return true;
}

bool HoldsDevice(const fs::path& process, dev_t device)
{
    std::error_code ec;
    // A descriptor folder that may not be read, or a process that has just ended, sets ec, and the
    // process counts as not holding the device.
    for (fs::directory_iterator it(process / "fd", ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {
        };
        // stat follows the descriptor's link to the open node, so comparing device numbers finds
        // the device under whatever path it was opened.
        if (::stat(it->path().c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device) return true;
    }
    return false;
}

} // namespace

std::vector<std::string> ProcessesHoldingDevice(const std::string& devicePath, const std::string& procRoot)
{
    std::vector<std::string> holders;
    struct stat device {
    };
    if (devicePath.empty() || ::stat(devicePath.c_str(), &device) != 0 || !S_ISCHR(device.st_mode))
        return holders;
    // A pseudo-terminal's peer holds it open by design.
    if (IsPseudoTerminalSlave(device.st_rdev)) return holders;
    const std::string self = std::to_string(::getpid());
    std::error_code ec;
    for (fs::directory_iterator it(procRoot, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string pid = it->path().filename().string();
        // The cheap tests come first, as HoldsDevice looks at every descriptor until one matches.
        if (!IsPid(pid) || pid == self || !HoldsDevice(it->path(), device.st_rdev)) continue;
        std::string name;
        // The process may end before its name is read; the name then stays empty and shows as "?
        // (812)".
        std::getline(std::ifstream(it->path() / "comm"), name);
        holders.push_back((name.empty() ? std::string("?") : name) + " (" + pid + ")");
    }
    return holders;
}
