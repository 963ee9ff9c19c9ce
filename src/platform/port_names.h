// The port namespace: port numbers n of "COMn" <-> devices.
//
// One rule, used by the port list and by opening "COMn":
// 1. symbolic links named COMn in the ports folder point at devices;
// 2. the machine's serial devices in the tty class that have a driver
//    (phantom 8250 ports left out): ttyS<k> is COM<k+1>; USB, ACM and the
//    rest take the lowest free numbers in name order; numbers taken by 1 are not reused.
#pragma once

#include <string>
#include <vector>

struct SerialPortName {
    int number;         // n of COMn
    std::string name;   // "COMn": the enumeration's value data
    std::string device; // the device path behind it
};

struct PortNamespaceRoots {
    std::string portsFolder; // with or without trailing '/'
    std::string sysClassTty = "/sys/class/tty";
    std::string dev = "/dev";
};

// The ports folder of the data folder and the machine's own sysfs and /dev.
PortNamespaceRoots DefaultPortRoots();

// All ports in enumeration order. False when the enumeration cannot run at all
// (the tty class cannot be read): the "key cannot be opened" case.
bool EnumerateSerialPorts(const PortNamespaceRoots& roots, std::vector<SerialPortName>& out);

// The device behind COMn, or an empty text when there is none.
std::string DevicePathForPort(int number, const PortNamespaceRoots& roots = DefaultPortRoots());
