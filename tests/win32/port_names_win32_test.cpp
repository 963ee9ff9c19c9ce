// The Windows port namespace against the system's own list: the port that
// tests/win32/run-under-wine maps (K360_TEST_PORT) is in the SERIALCOMM key,
// under its own number, and opens by its device name.
#include "platform/port_names.h"
#include "platform/serial_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{

TEST(Win32Ports, TheMappedPortIsListedUnderItsOwnNumber)
{
    const char* device = std::getenv("K360_TEST_PORT"); // such as \\.\COM5
    if (device == nullptr) GTEST_SKIP() << "no K360_TEST_PORT: run under tests/win32/run-under-wine";
    const std::string name = std::string(device).substr(4);
    const int number = std::atoi(name.c_str() + 3);

    std::vector<SerialPortName> ports;
    ASSERT_TRUE(EnumerateSerialPorts(DefaultPortRoots(), ports));
    const auto it =
        std::find_if(ports.begin(), ports.end(), [&](const SerialPortName& p) { return p.name == name; });
    ASSERT_NE(it, ports.end()) << name << " is not in the registry's list";
    EXPECT_EQ(it->number, number);
    EXPECT_EQ(it->device, device);
    // Wine's ports carry no device description; a real adapter's is its Device Manager name.

    EXPECT_EQ(DevicePathForPort(number), device);
    EXPECT_NE(OpenSerialDevice(DevicePathForPort(number)), nullptr) << LastLineError().text;
    for (int n : {0, -1})
        EXPECT_EQ(DevicePathForPort(n), "") << n;
}

} // namespace
