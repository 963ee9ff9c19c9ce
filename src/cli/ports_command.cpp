// ports: every COMn of the port namespace, with its device and adapter.
#include "cli/commands.h"
#include "platform/port_names.h"

#include <algorithm>
#include <cstdio>

namespace
{

std::string AdapterText(const PortDeviceInfo& a)
{
    if (!a.usb) return {};
    std::string text = "usb " + a.vendorId + ":" + a.productId;
    for (const std::string* s : {&a.manufacturer, &a.product})
        if (!s->empty()) text += " " + *s;
    if (!a.serial.empty()) text += " serial " + a.serial;
    return text;
}

} // namespace

int RunPorts()
{
    const PortNamespaceRoots roots = DefaultPortRoots();
    std::vector<SerialPortName> ports;
    if (!EnumerateSerialPorts(roots, ports)) {
        std::fprintf(stderr, "k360ctl: the serial ports cannot be listed (%s cannot be read)\n",
                     roots.sysClassTty.c_str());
        return kExitFailed;
    }
    std::sort(ports.begin(), ports.end(),
              [](const SerialPortName& a, const SerialPortName& b) { return a.number < b.number; });
    for (const SerialPortName& p : ports) {
        std::string line = p.name;
        line.append(line.size() < 7 ? 7 - line.size() : 1, ' ');
        line += p.device;
        const std::string adapter = AdapterText(DescribeDevice(p.device, roots));
        if (!adapter.empty()) line += "  " + adapter;
        std::printf("%s\n", line.c_str());
    }
    return kExitOk;
}
