// The port namespace: port numbers n of "COMn" <-> devices.
//
// On Linux one rule, used by the port list and by opening "COMn":
// 1. symbolic links named COMn in the ports folder point at devices; the
//    number is the link's even while its target is missing (the port is then
//    not listed, and opening it fails as for a missing device);
// 2. the machine's serial devices in the tty class that have a driver
//    (phantom 8250 ports left out): ttyS<k> is always COM<k+1> (a link with
//    that number shadows it); USB, ACM and the rest take the lowest free
//    numbers in name order; numbers taken by 1 are not reused. A system
//    console is never listed under any number.
// On Windows the ports are the values of the system's SERIALCOMM key, each
// under its own COM number, and COMn is the device \\.\COMn; the roots are
// not used there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SerialPortName {
    int number;         // n of COMn
    std::string name;   // "COMn": the enumeration's value data
    std::string device; // the device path behind it
    // What the selector's tooltip says of the port: the device path on Linux,
    // the system's description of the device on Windows (empty without one).
    std::string description = {};
};

struct PortNamespaceRoots {
    std::string portsFolder; // with or without trailing '/'
    std::string sysClassTty = "/sys/class/tty";
    std::string dev = "/dev";
    std::string procConsoles = "/proc/consoles"; // which terminals are the system's console
};

// Whether the port selector offers COMn: on Linux COM1 to COM9; on Windows
// every port the system lists, since USB adapters there get COM10 and above.
bool OfferedInSelector(int number);

// The ports folder of the data folder and the machine's own sysfs and /dev.
PortNamespaceRoots DefaultPortRoots();

// All ports in enumeration order. False when the enumeration cannot run at all
// (the tty class cannot be read): the "key cannot be opened" case. A terminal
// that is a system console is never among them, under any name; its number
// stays its own.
bool EnumerateSerialPorts(const PortNamespaceRoots& roots, std::vector<SerialPortName>& out);

// The device behind COMn (a link's target, present or not), or an empty text
// when neither a link nor a device has that number.
std::string DevicePathForPort(int number, const PortNamespaceRoots& roots = DefaultPortRoots());

// Whether two device paths reach the same device, however each gets there
// (links, /dev/serial/by-id, /proc/<pid>/fd/<n>).
bool SameDevice(const std::string& a, const std::string& b);

// What stands behind a port: its device and, when sysfs places the tty under
// a USB device, that adapter's identity, so one adapter can be told from
// another and found again after it was plugged back in under a new name.
struct PortDeviceInfo {
    std::string device;       // the device path; empty when COMn names nothing
    bool usb = false;         // the fields below come from a USB device
    std::string vendorId;     // idVendor as sysfs writes it, such as "0403"
    std::string productId;    // idProduct, such as "6001"
    std::string manufacturer; // the adapter's own strings; empty when it has none
    std::string product;
    std::string serial;
};

// DescribeDevice(DevicePathForPort(number, roots), roots).
PortDeviceInfo DescribePort(int number, const PortNamespaceRoots& roots = DefaultPortRoots());
// The device path (links followed, as /dev/serial/by-id/... or a COMn link
// target) with what roots.sysClassTty tells about its adapter.
PortDeviceInfo DescribeDevice(const std::string& device,
                              const PortNamespaceRoots& roots = DefaultPortRoots());

// The node a device path reaches now, links followed: its device number and
// inode tell a device that was put in another's place under the same name (a
// link retargeted, an adapter unplugged and another plugged in at its path).
struct DeviceNode {
    bool present = false; // the path reaches a node at all
    uint64_t device = 0;  // the device number of the node
    uint64_t inode = 0;
    bool operator==(const DeviceNode&) const = default;
};
// On Windows a present node for any path (the registry names no node).
DeviceNode NodeOf(const std::string& devicePath);

// The other processes that have the device open ("ModemManager (812)"), as
// fuser finds them; none for a pseudo-terminal, whose peer holds it by
// design, and none on Windows. Processes of other users are seen as far as
// the system lets this one look.
std::vector<std::string> ProcessesHoldingDevice(const std::string& devicePath,
                                                const std::string& procRoot = "/proc");
