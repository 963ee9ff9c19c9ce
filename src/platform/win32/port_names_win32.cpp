// The port namespace on Windows: the ports the system publishes in
// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, each value's data a port name such as
// COM3, under the system's own number. Device Manager's name of each port
// (its friendly name from SetupAPI) is the port's description.
#include "platform/port_names.h"

#include <windows.h>

#include <setupapi.h>

#include <map>

namespace
{

// The device setup class of serial and parallel ports.
const GUID kPortsClass = {0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

// n of "COMn"; 0 for any other name.
int PortNumber(const std::string& name)
{
    if (name.size() < 4 || name.compare(0, 3, "COM") != 0 || name[3] == '0') return 0;
    int n = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || n > 100000) return 0;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

std::string Utf8(const wchar_t* text)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

// A text value of a registry key, empty when it has none.
std::string TextValue(HKEY key, const wchar_t* name)
{
    wchar_t data[256] = {};
    DWORD size = sizeof data - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    return Utf8(data);
}

// "COM3" -> "USB-SERIAL CH340 (COM3)" for the ports present that have one.
std::map<std::string, std::string> FriendlyNames()
{
    std::map<std::string, std::string> names;
    HDEVINFO set = SetupDiGetClassDevsW(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) return names;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE) continue;
        const std::string port = TextValue(key, L"PortName");
        RegCloseKey(key);
        wchar_t friendly[256] = {};
        DWORD type = 0;
        if (port.empty() ||
            !SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_FRIENDLYNAME, &type,
                                               reinterpret_cast<BYTE*>(friendly),
                                               sizeof friendly - sizeof(wchar_t), nullptr) ||
            type != REG_SZ)
            continue;
        names[port] = Utf8(friendly);
    }
    SetupDiDestroyDeviceInfoList(set);
    return names;
}

} // namespace

bool OfferedInSelector(int number)
{
    return number > 0;
}

PortNamespaceRoots DefaultPortRoots()
{
    return PortNamespaceRoots();
}

bool EnumerateSerialPorts(const PortNamespaceRoots&, std::vector<SerialPortName>& out)
{
    out.clear();
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return false;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameLength = 256;
        wchar_t data[256] = {};
        DWORD dataSize = sizeof data - sizeof(wchar_t);
        DWORD type = 0;
        const LONG rc = RegEnumValueW(key, index, name, &nameLength, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data), &dataSize);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS || type != REG_SZ) continue;
        const std::string port = Utf8(data);
        const int number = PortNumber(port);
        if (number > 0) out.push_back({number, port, "\\\\.\\" + port, std::string()});
    }
    RegCloseKey(key);
    if (out.empty()) return true;
    const std::map<std::string, std::string> friendly = FriendlyNames();
    for (SerialPortName& p : out)
        if (const auto it = friendly.find(p.name); it != friendly.end()) p.description = it->second;
    return true;
}

// Any COMn is opened by its device name, listed or not, as the system names it.
std::string DevicePathForPort(int number, const PortNamespaceRoots&)
{
    if (number <= 0) return std::string();
    return "\\\\.\\COM" + std::to_string(number);
}

// The registry list carries no adapter identity.
PortDeviceInfo DescribeDevice(const std::string& device, const PortNamespaceRoots&)
{
    PortDeviceInfo info;
    info.device = device;
    return info;
}

PortDeviceInfo DescribePort(int number, const PortNamespaceRoots& roots)
{
    return DescribeDevice(DevicePathForPort(number, roots), roots);
}

// Device names compare without regard to case; the namespace prefix \\.\ is no part of them.
bool SameDevice(const std::string& a, const std::string& b)
{
    auto bare = [](std::string path) {
        if (path.rfind("\\\\.\\", 0) == 0) path.erase(0, 4);
        for (char& c : path)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return path;
    };
    return !a.empty() && bare(a) == bare(b);
}

DeviceNode NodeOf(const std::string& devicePath)
{
    DeviceNode node;
    node.present = !devicePath.empty();
    return node;
}

std::vector<std::string> ProcessesHoldingDevice(const std::string&, const std::string&)
{
    return {};
}
