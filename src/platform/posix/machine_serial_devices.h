// The machine's own serial devices, as the tty class of sysfs lists them.
//
// Rule 2 of the port namespace is built on this list.
#pragma once

#include "platform/port_names.h"

#include <string>
#include <vector>

struct MachineSerialDevice {
    std::string name;   // the kernel's name, such as ttyS0 or ttyUSB0
    std::string device; // the device node to open, such as /dev/ttyS0
};

// Devices with a driver and real hardware behind them, in no particular
// order. False when the system's list cannot be read at all.
bool ListMachineSerialDevices(const std::string& sysClassTty, const std::string& dev,
                              std::vector<MachineSerialDevice>& out);

// The USB device above the tty named kernelName ("ttyUSB0"), read into the
// adapter fields of `info` (usb and the rest) from its sysfs attributes
// idVendor, idProduct, manufacturer, product and serial. False, and the
// fields left alone, when the tty is not in the class or has no USB device above it.
bool ReadUsbAdapter(const std::string& sysClassTty, const std::string& kernelName, PortDeviceInfo& info);
