// Finding a lost device again among the ports there are now.
#include "app/reconnect.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

// Adapters by device path: the serial number each reports (none: not USB).
DescribeDeviceFn Adapters(std::map<std::string, std::string> serials)
{
    // The map is captured by value because the returned function is used after this call's
    // argument is gone. A path missing from the map yields only its device name, with no USB
    // details. Adapters in the map all get the same vendor and product, so in these cases just the
    // serial number tells one from another.
    return [serials](const std::string& device) {
        PortDeviceInfo info;
        info.device = device;
        const auto it = serials.find(device);
        if (it == serials.end()) return info;
        info.usb = true;
        info.vendorId = "0403";
        info.productId = "6001";
        info.serial = it->second;
        return info;
    };
}

TEST(ReconnectMatch, TheSameDeviceIsFoundByItsSerialNumberOrElseItsPath)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> before; // when opened
        std::vector<SerialPortName> now;
        std::map<std::string, std::string> after;
        // Number of the port expected to match, or 0 when none should.
        int found;
    };
    const Case cases[] = {
        {"back at its path", {}, {{1, "COM1", "/dev/ttyS0"}, {3, "COM3", "/dev/by-id/radio"}}, {}, 3},
        {"not back yet", {}, {{1, "COM1", "/dev/ttyS0"}}, {}, 0},
        {"adapter back under another name and number",
         {{"/dev/ttyUSB0", "A1"}},
         {{4, "COM4", "/dev/ttyUSB1"}},
         {{"/dev/ttyUSB1", "A1"}},
         4},
        {"another adapter at its old path",
         {{"/dev/ttyUSB0", "A1"}},
         {{3, "COM3", "/dev/ttyUSB0"}},
         {{"/dev/ttyUSB0", "B2"}},
         0},
        {"adapter without a serial number: by path",
         {{"/dev/ttyUSB0", ""}},
         {{3, "COM3", "/dev/ttyUSB0"}},
         {{"/dev/ttyUSB0", ""}},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty map stands for a plain port known by path alone. Otherwise the map's first key
        // is the lost device, so a case should put one entry in it.
        const std::string device = c.before.empty() ? "/dev/by-id/radio" : c.before.begin()->first;
        const PortIdentity lost = IdentifyPort(3, {{3, "COM3", device}}, Adapters(c.before));
        // Without this stop, an identity of number 0 would let the cases that expect 0 pass
        // without testing the match.
        ASSERT_EQ(lost.number, 3);
        EXPECT_EQ(FindReturnedPort(lost, c.now, Adapters(c.after)), c.found);
    }
}

TEST(ReconnectMatch, APortThatWasNotThereIdentifiesNothing)
{
    const PortIdentity none = IdentifyPort(5, {{3, "COM3", "/dev/ttyS2"}}, Adapters({}));
    EXPECT_EQ(none.number, 0);
    // Port 3 is present, yet an identity with number 0 must not match it.
    EXPECT_EQ(FindReturnedPort(none, {{3, "COM3", "/dev/ttyS2"}}, Adapters({})), 0);
}

// What settings.ini remembers against what the name means now.
TEST(ReconnectMatch, ARememberedPortIsTheSameDeviceOnlyByItsSerialOrElseItsPath)
{
    const PortIdentity byPath{2, "/dev/ttyS1"};
    const PortIdentity adapter{3, "/dev/ttyUSB0", "0403", "6001", "A1"};
    // Two empty identities have equal fields but still must not count as the same device. The last
    // row keeps path and serial A1 and changes vendor and product, so a serial number counts only
    // together with those two.
    const struct {
        const char* name;
        PortIdentity remembered, now;
        bool same;
    } cases[] = {
        {"same path", byPath, {2, "/dev/ttyS1"}, true},
        {"the name now means another path", byPath, {2, "/dev/ttyUSB0"}, false},
        {"the name means nothing now", byPath, {}, false},
        {"nothing remembered", {}, {}, false},
        {"the adapter at another path", adapter, {3, "/dev/ttyUSB1", "0403", "6001", "A1"}, true},
        {"another adapter at its path", adapter, {3, "/dev/ttyUSB0", "0403", "6001", "B2"}, false},
        {"another product with its serial", adapter, {3, "/dev/ttyUSB0", "067b", "2303", "A1"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SamePortDevice(c.remembered, c.now), c.same) << c.name;
}

} // namespace
