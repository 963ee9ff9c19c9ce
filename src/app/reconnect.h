// What identifies the device behind a port, so that it can be found again
// after it went away: a USB adapter by its serial number (under whatever name
// and number it comes back), any other device by its name COMn, which is
// back once the port is listed again (a link in the ports folder points at
// a device again, as when a simulator restarted with the same link number,
// whose pseudo-terminal has a new path every time).
#pragma once

#include "platform/port_names.h"

#include <functional>
#include <string>
#include <vector>

struct PortIdentity {
    int number = 0;        // n of COMn when it was opened; 0: nothing remembered
    std::string device;    // the device path COMn stood for when it was opened
    std::string vendorId;  // with productId and serial: the USB adapter, when
    std::string productId; // it has a serial number of its own
    std::string serial;
};

using DescribeDeviceFn = std::function<PortDeviceInfo(const std::string& device)>;

// Port `number` among the ports there are; nothing remembered when it is not one.
PortIdentity IdentifyPort(int number, const std::vector<SerialPortName>& ports,
                          const DescribeDeviceFn& describe);

// Whether `now` is the device `remembered` stood for: an adapter with a serial
// number by vendor, product and serial (at whatever path), any other device
// by its path. Nothing (number 0) is no device.
bool SamePortDevice(const PortIdentity& remembered, const PortIdentity& now);

class CPortList;
// What sysfs tells of a device, under the list's roots.
DescribeDeviceFn DescribeWith(const CPortList& list);

// The number of the port that is the lost device now, 0 while it is not there.
int FindReturnedPort(const PortIdentity& lost, const std::vector<SerialPortName>& ports,
                     const DescribeDeviceFn& describe);
