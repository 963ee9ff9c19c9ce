// The tty class of sysfs: a USB adapter's tty device lies below the USB
// device whose folder holds idVendor, idProduct and the strings it reported.
#include "platform/serial_adapter.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace
{

std::string FirstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

} // namespace

SerialAdapter DescribeSerialAdapter(const std::string& device, const std::string& sysClassTty)
{
    SerialAdapter adapter;
    std::error_code ec;
    const fs::path node = fs::canonical(device, ec);
    if (ec) return adapter;
    fs::path at = fs::canonical(fs::path(sysClassTty) / node.filename() / "device", ec);
    if (ec) return adapter;
    for (; !at.empty() && at != at.root_path(); at = at.parent_path()) {
        if (!fs::exists(at / "idVendor", ec)) continue;
        adapter.usb = true;
        adapter.vendorId = FirstLine(at / "idVendor");
        adapter.productId = FirstLine(at / "idProduct");
        adapter.manufacturer = FirstLine(at / "manufacturer");
        adapter.product = FirstLine(at / "product");
        adapter.serial = FirstLine(at / "serial");
        break;
    }
    return adapter;
}
