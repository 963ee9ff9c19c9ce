// ports: every COMn of the port namespace, with its device and adapter.
#include "cli/commands.h"
#include "cli/report.h"
#include "platform/port_names.h"

#include <algorithm>
#include <cstdio>

namespace
{

// Empty for a device that is not USB, which leaves the adapter column out. Empty maker and product
// names are skipped, so no double blanks appear.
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

int RunPorts(bool json)
{
    const PortNamespaceRoots roots = DefaultPortRoots();
    std::vector<SerialPortName> ports;
    // A failed listing is an error; a listing that works but finds no port prints nothing and
    // returns kExitOk.
    if (!EnumerateSerialPorts(roots, ports)) {
        std::fprintf(stderr, "k360ctl: the serial ports cannot be listed (%s cannot be read)\n",
                     roots.sysClassTty.c_str());
        return kExitRadioFailed;
    }
    // Sorted by number, not by name: as text, COM10 would come before COM2.
    std::sort(ports.begin(), ports.end(),
              [](const SerialPortName& a, const SerialPortName& b) { return a.number < b.number; });
    for (const SerialPortName& p : ports) {
        const PortDeviceInfo info = DescribeDevice(p.device, roots);
        if (json) {
            Json o;
            o["port"] = p.name;
            o["device"] = p.device;
            // The key is there for each port, null when the device is not USB, so a reader need
            // not test whether it exists.
            if (info.usb)
                o["usb"] = {{"vendor_id", info.vendorId}, {"product_id", info.productId},
                            {"manufacturer", info.manufacturer}, {"product", info.product}, {"serial", info.serial}};
            else
                o["usb"] = nullptr;
            std::printf("%s\n", JsonLine(o).c_str());
            continue;
        }
        std::string line = p.name;
        // Pads the name to 7 columns: "COM3" gets 3 blanks, "COM255" gets 1. A longer name still
        // gets one, so it never runs into the device.
        line.append(line.size() < 7 ? 7 - line.size() : 1, ' ');
        line += p.device;
        const std::string adapter = AdapterText(info);
        if (!adapter.empty()) line += "  " + adapter;
        std::printf("%s\n", line.c_str());
    }
    return kExitOk;
}
