// What the system says about the adapter behind a serial device.
#pragma once

#include <string>

struct SerialAdapter {
    bool usb = false;     // the device hangs off a USB device
    std::string vendorId; // four hex digits, as the system gives them
    std::string productId;
    std::string manufacturer; // any of these may be empty
    std::string product;
    std::string serial;
};

// Nothing is known (usb false) for a device the system describes not at all,
// such as a pseudo-terminal.
SerialAdapter DescribeSerialAdapter(const std::string& device,
                                    const std::string& sysClassTty = "/sys/class/tty");
