// What identifies the device behind a port, so that it can be found again
// after it went away: a USB adapter by its serial number (under whatever name
// and number it comes back), any other device by its path.
#pragma once

#include "platform/port_names.h"

#include <string>

struct PortIdentity {
    int number = 0;        // n of COMn when it was opened; 0: nothing remembered
    std::string device;    // the device path COMn stood for
    std::string vendorId;  // with productId and serial: the USB adapter, when
    std::string productId; // it has a serial number of its own
    std::string serial;
};

PortIdentity IdentifyPort(int number, const PortNamespaceRoots& roots);

// The number of the port that is the lost device now, 0 while it is not there.
int FindReturnedPort(const PortIdentity& lost, const PortNamespaceRoots& roots);
