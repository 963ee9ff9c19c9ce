// The machine's serial devices from the tty class of sysfs.
//
// Every tty has an entry in /sys/class/tty; only those whose "device" has a
// bound driver stand for a serial port (virtual consoles, ptmx and the like
// have none). The 8250 driver registers a port for every possible UART slot
// whether a chip is there or not: such a phantom port reports type 0
// (PORT_UNKNOWN) and is left out.
#include "platform/posix/machine_serial_devices.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace
{

bool HasDriver(const fs::path& entry)
{
    std::error_code ec;
    return fs::exists(entry / "device" / "driver", ec);
}

// A UART slot without a chip. Drivers that are not UARTs (USB serial, ACM)
// have no "type" attribute and are real by construction.
bool IsPhantomUart(const fs::path& entry)
{
    std::error_code ec;
    const fs::path typeFile = entry / "type";
    if (!fs::exists(typeFile, ec)) return false;
    std::ifstream in(typeFile);
    std::string text;
    if (!(in >> text)) return true;
    int type = 0;
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), type);
    return err != std::errc() || end != text.data() + text.size() || type <= 0;
}

// sysfs writes a '/' of a device name as '!' (e.g. "cciss!c0d0").
std::string DeviceNodeName(std::string name)
{
    for (char& c : name)
        if (c == '!') c = '/';
    return name;
}

} // namespace

bool ListMachineSerialDevices(const std::string& sysClassTty, const std::string& dev,
                              std::vector<MachineSerialDevice>& out)
{
    out.clear();
    std::error_code ec;
    fs::directory_iterator it(sysClassTty, ec);
    if (ec) return false;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return false;
        const fs::path entry = it->path();
        if (!HasDriver(entry) || IsPhantomUart(entry)) continue;
        const std::string name = entry.filename().string();
        const fs::path node = fs::path(dev) / DeviceNodeName(name);
        // Without a node (a container that shares the host's sysfs, say) the
        // port cannot be opened, so it is not offered.
        std::error_code nodeEc;
        if (!fs::exists(node, nodeEc)) continue;
        out.push_back({name, node.lexically_normal().string()});
    }
    if (ec) return false;
    return true;
}
