// The port namespace on Linux: which device each "COMn" stands for.
//
// Numbers are handed out in three rounds, so that a port keeps its number
// however the others come and go:
//   1. links COMn in the ports folder take their own n;
//   2. ttyS<k> is always k+1, as the PC's built-in ports are numbered; a link
//      that holds that number shadows it (it is then not listed);
//   3. every other device takes the lowest free number, in name order.
// A terminal that is a system console keeps its number but is never listed.
#include "platform/port_names.h"

#include "platform/data_folder.h"
#include "platform/posix/machine_serial_devices.h"
#include "platform/posix/system_consoles.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

namespace
{

// The decimal number after prefix, or 0 when name is not prefix followed by
// a positive number without leading zeros that fits an int.
int NumberAfter(std::string_view name, std::string_view prefix)
{
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return 0;
    const std::string_view digits = name.substr(prefix.size());
    if (digits.size() > 10 || digits[0] < '1' || digits[0] > '9') return 0;
    long long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value <= INT_MAX ? static_cast<int>(value) : 0;
}

std::string ComName(int number)
{
    return "COM" + std::to_string(number);
}

struct PortLink {
    SerialPortName port;
    bool present; // the target exists
};

// Rule 1: every link COMn, whether its target exists or not. A missing or
// unreadable folder simply holds no links.
std::vector<PortLink> ReadPortsFolder(const std::string& folder)
{
    std::vector<PortLink> links;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path path = it->path();
        const int number = NumberAfter(path.filename().string(), "COM");
        std::error_code linkEc;
        if (number == 0 || !fs::is_symlink(it->symlink_status(linkEc))) continue;
        fs::path target = fs::read_symlink(path, linkEc);
        if (linkEc) continue;
        if (target.is_relative()) target = path.parent_path() / target;
        const bool present = fs::exists(path, linkEc);
        const std::string device = target.lexically_normal().string();
        links.push_back({{number, ComName(number), device, device}, present});
    }
    std::sort(links.begin(), links.end(),
              [](const PortLink& a, const PortLink& b) { return a.port.number < b.port.number; });
    return links;
}

// "ttyUSB2" before "ttyUSB10": the trailing number compares as a number.
bool NameOrder(const std::string& a, const std::string& b)
{
    auto split = [](const std::string& s) {
        size_t digits = s.size();
        while (digits > 0 && s[digits - 1] >= '0' && s[digits - 1] <= '9')
            --digits;
        return std::pair<std::string_view, std::string_view>(std::string_view(s).substr(0, digits),
                                                             std::string_view(s).substr(digits));
    };
    const auto [stemA, numA] = split(a);
    const auto [stemB, numB] = split(b);
    if (stemA != stemB) return stemA < stemB;
    const auto trim = [](std::string_view n) {
        const size_t first = n.find_first_not_of('0');
        return first == std::string_view::npos ? std::string_view() : n.substr(first);
    };
    const std::string_view ta = trim(numA), tb = trim(numB);
    if (ta.size() != tb.size()) return ta.size() < tb.size();
    if (ta != tb) return ta < tb;
    return a < b;
}

// The same node, however each path reaches it. equivalent() refuses to
// compare two device nodes, so those compare by where their links end.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    if (!ec) return false;
    const fs::path ca = fs::canonical(a, ec);
    if (ec) return false;
    const fs::path cb = fs::canonical(b, ec);
    return !ec && ca == cb;
}

// k+1 for ttyS<k>, the number of a PC's built-in port; 0 for any other name.
int MachinePortNumber(const std::string& name)
{
    if (name == "ttyS0") return 1;
    const int k = NumberAfter(name, "ttyS");
    return k > 0 && k < INT_MAX ? k + 1 : 0;
}

// Rules 2 and 3 over the machine's devices, around the numbers links hold.
std::vector<SerialPortName> NumberMachinePorts(std::vector<MachineSerialDevice> devices,
                                               const std::vector<PortLink>& links)
{
    // A dangling link keeps its number too: an unplugged device's COM1 must
    // not turn into some other device of the machine.
    std::set<int> taken;
    for (const PortLink& l : links)
        taken.insert(l.port.number);

    // A device a link already names is that link's port, not a second one;
    // a machine port's own number stays its own all the same.
    std::erase_if(devices, [&](const MachineSerialDevice& d) {
        const bool named = std::any_of(links.begin(), links.end(), [&](const PortLink& l) {
            return l.present && SameFile(l.port.device, d.device);
        });
        if (named)
            if (const int n = MachinePortNumber(d.name); n > 0) taken.insert(n);
        return named;
    });
    std::sort(devices.begin(), devices.end(), [](const MachineSerialDevice& a, const MachineSerialDevice& b) {
        return NameOrder(a.name, b.name);
    });

    std::vector<SerialPortName> ports;
    std::vector<const MachineSerialDevice*> rest;
    for (const MachineSerialDevice& d : devices) {
        const int n = MachinePortNumber(d.name);
        if (n == 0) {
            rest.push_back(&d);
            continue;
        }
        // A link with this number shadows the port; it keeps its number all
        // the same (and stays reachable by its path), so that COM<k+1> never
        // comes to mean another device as links come and go.
        if (taken.insert(n).second) ports.push_back({n, ComName(n), d.device, d.device});
    }
    int next = 1;
    for (const MachineSerialDevice* d : rest) {
        while (taken.count(next) != 0)
            ++next;
        taken.insert(next);
        ports.push_back({next, ComName(next), d->device, d->device});
    }
    return ports;
}

} // namespace

bool OfferedInSelector(int number)
{
    return number > 0 && number < 10;
}

PortNamespaceRoots DefaultPortRoots()
{
    PortNamespaceRoots roots;
    roots.portsFolder = PortsFolder();
    return roots;
}

namespace
{

// Every port, consoles included, numbered as rules 1 to 3 say.
bool NumberAllPorts(const PortNamespaceRoots& roots, std::vector<SerialPortName>& out)
{
    out.clear();
    std::vector<MachineSerialDevice> devices;
    if (!ListMachineSerialDevices(roots.sysClassTty, roots.dev, devices)) return false;
    const std::vector<PortLink> links = ReadPortsFolder(roots.portsFolder);
    // Only ports that can be there are offered.
    for (const PortLink& l : links)
        if (l.present) out.push_back(l.port);
    const std::vector<SerialPortName> machine = NumberMachinePorts(std::move(devices), links);
    out.insert(out.end(), machine.begin(), machine.end());
    return true;
}

bool IsConsole(const std::string& device, const std::set<dev_t>& consoles)
{
    struct stat st {
    };
    return ::stat(device.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && consoles.count(st.st_rdev) != 0;
}

} // namespace

bool EnumerateSerialPorts(const PortNamespaceRoots& roots, std::vector<SerialPortName>& out)
{
    if (!NumberAllPorts(roots, out)) return false;
    // Its number stays taken, so no other device moves into it.
    const std::set<dev_t> consoles = SystemConsoleDevices(roots);
    std::erase_if(out, [&](const SerialPortName& p) { return IsConsole(p.device, consoles); });
    return true;
}

std::string DevicePathForPort(int number, const PortNamespaceRoots& roots)
{
    if (number <= 0) return std::string();
    // A link needs no machine list: it still resolves when sysfs cannot be
    // read. A dangling one resolves to its missing target, so opening it
    // fails as a missing device does.
    for (const PortLink& l : ReadPortsFolder(roots.portsFolder))
        if (l.port.number == number) return l.port.device;
    // A console resolves too: opening it is refused with that reason.
    std::vector<SerialPortName> all;
    if (!NumberAllPorts(roots, all)) return std::string();
    for (const SerialPortName& p : all)
        if (p.number == number) return p.device;
    return std::string();
}

PortDeviceInfo DescribeDevice(const std::string& device, const PortNamespaceRoots& roots)
{
    PortDeviceInfo info;
    info.device = device;
    if (device.empty()) return info;
    // The tty's kernel name is the name of the node the path ends at.
    std::error_code ec;
    const fs::path node = fs::canonical(device, ec);
    if (ec) return info;
    ReadUsbAdapter(roots.sysClassTty, node.filename().string(), info);
    return info;
}

PortDeviceInfo DescribePort(int number, const PortNamespaceRoots& roots)
{
    return DescribeDevice(DevicePathForPort(number, roots), roots);
}

bool SameDevice(const std::string& a, const std::string& b)
{
    return !a.empty() && !b.empty() && SameFile(a, b);
}

DeviceNode NodeOf(const std::string& devicePath)
{
    struct stat st {
    };
    if (devicePath.empty() || ::stat(devicePath.c_str(), &st) != 0) return DeviceNode{};
    return DeviceNode{true, static_cast<uint64_t>(st.st_rdev), static_cast<uint64_t>(st.st_ino)};
}
