// The USB adapter behind a tty, from sysfs.
//
// /sys/class/tty/<name>/device is the device the tty belongs to: for a USB
// serial converter the converter's port (ttyUSB0 under the interface 1-1:1.0),
// for an ACM modem the interface itself. The USB device that carries idVendor
// and idProduct is an ancestor of it, one or two levels up.
#include "platform/posix/machine_serial_devices.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace
{

// A chain from a tty to its bus is a handful of levels; the bound keeps a
// looping or odd tree from being walked for ever.
constexpr int kMaxLevels = 16;

// The first line of an attribute, without its line end; empty when absent.
std::string Attribute(const fs::path& dir, const char* name)
{
    std::ifstream in(dir / name);
    std::string line;
    if (!std::getline(in, line)) return std::string();
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return line;
}

bool IsUsbDevice(const fs::path& dir)
{
    std::error_code ec;
    return fs::is_regular_file(dir / "idVendor", ec) && fs::is_regular_file(dir / "idProduct", ec);
}

} // namespace

bool ReadUsbAdapter(const std::string& sysClassTty, const std::string& kernelName, PortDeviceInfo& info)
{
    if (kernelName.empty() || kernelName.find('/') != std::string::npos) return false;
    std::error_code ec;
    fs::path dir = fs::canonical(fs::path(sysClassTty) / kernelName / "device", ec);
    if (ec) return false;
    for (int level = 0; level < kMaxLevels && dir.has_relative_path(); ++level, dir = dir.parent_path()) {
        if (!IsUsbDevice(dir)) continue;
        info.usb = true;
        info.vendorId = Attribute(dir, "idVendor");
        info.productId = Attribute(dir, "idProduct");
        info.manufacturer = Attribute(dir, "manufacturer");
        info.product = Attribute(dir, "product");
        info.serial = Attribute(dir, "serial");
        return true;
    }
    return false;
}
