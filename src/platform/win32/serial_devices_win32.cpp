// The machine's serial devices from the registry key the system publishes
// them in, HKLM\HARDWARE\DEVICEMAP\SERIALCOMM: each value's data is a port
// name such as COM3.
#include "platform/machine_serial_devices.h"

#include <windows.h>

namespace
{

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

} // namespace

bool ListMachineSerialDevices(const std::string&, const std::string&, std::vector<MachineSerialDevice>& out)
{
    out.clear();
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return false;
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD nameLength = sizeof name;
        BYTE data[256];
        DWORD dataLength = sizeof data - 1;
        DWORD type = 0;
        const LONG rc = RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &dataLength);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS || type != REG_SZ) continue;
        data[dataLength] = 0;
        std::string port(reinterpret_cast<const char*>(data));
        while (!port.empty() && port.back() == '\0')
            port.pop_back();
        if (port.empty()) continue;
        const int number = PortNumber(port);
        if (number > 0) out.push_back({port, "\\\\.\\" + port, number});
    }
    RegCloseKey(key);
    return true;
}

// The registry list carries no adapter details.
bool ReadUsbAdapter(const std::string&, const std::string&, UsbAdapterAttributes&)
{
    return false;
}
