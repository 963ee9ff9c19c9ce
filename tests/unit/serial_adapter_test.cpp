// The adapter behind a serial device, from a fake sysfs tree.
#include "platform/serial_adapter.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{

// The added newline must be gone from the values expected below. The parent directory has to exist
// already, as ofstream creates none.
void Write(const fs::path& file, const std::string& text)
{
    std::ofstream(file) << text << "\n";
}

TEST(SerialAdapter, AUsbAdapterIsDescribedAndAPseudoTerminalIsNot)
{
    // mkdtemp replaces the X's in place, so this must be a writable array, and it holds the real
    // directory name afterwards.
    char pattern[] = "/tmp/k360-adapter-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    // The attribute files go here, two levels above the ttyUSB0 directory that the class link
    // points to.
    const fs::path usb = root / "devices/pci0/usb1/1-1";
    fs::create_directories(usb / "1-1:1.0/ttyUSB0");
    Write(usb / "idVendor", "0403");
    Write(usb / "idProduct", "6001");
    Write(usb / "manufacturer", "FTDI");
    Write(usb / "product", "FT232R USB UART");
    Write(usb / "serial", "A10K5X3Q");
    fs::create_directories(root / "class/tty/ttyUSB0");
    fs::create_directory_symlink(usb / "1-1:1.0/ttyUSB0", root / "class/tty/ttyUSB0/device");
    fs::create_directories(root / "dev/pts");
    Write(root / "dev/ttyUSB0", "");
    Write(root / "dev/pts/3", "");
    // A port link is followed to the device it names.
    fs::create_symlink(root / "dev/ttyUSB0", root / "COM3");

    // The class tree has an entry for ttyUSB0 and none for COM3, so these values are found only by
    // resolving the link first.
    const SerialAdapter a = DescribeSerialAdapter((root / "COM3").string(), (root / "class/tty").string());
    EXPECT_TRUE(a.usb);
    EXPECT_EQ(a.vendorId, "0403");
    EXPECT_EQ(a.productId, "6001");
    EXPECT_EQ(a.manufacturer, "FTDI");
    EXPECT_EQ(a.product, "FT232R USB UART");
    EXPECT_EQ(a.serial, "A10K5X3Q");

    // The first path exists but has no class entry; the second does not exist at all.
    EXPECT_FALSE(DescribeSerialAdapter((root / "dev/pts/3").string(), (root / "class/tty").string()).usb);
    EXPECT_FALSE(DescribeSerialAdapter((root / "dev/missing").string(), (root / "class/tty").string()).usb);
    fs::remove_all(root);
}

} // namespace
