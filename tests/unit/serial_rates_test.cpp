// The rate table: each row's request is the radio's rate command with the
// row's code, its timers are its own, the line can be set to it, and the
// selectors list the rows in order.
#include "app/dialog_template.h"
#include "app/resource.h"
#include "radio/serial_rates.h"
#include "platform/hex_codec.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include "platform/posix/termios_state.h"
#endif

namespace
{

std::vector<uint8_t> Bytes(std::string_view hex)
{
    uint8_t buffer[16];
    const int n = HexTextToBytes(Text(hex), buffer, sizeof buffer);
    return {buffer, buffer + n};
}

TEST(SerialRates, EachRowSendsItsCodeAndOwnsItsTimers)
{
    std::set<unsigned> timers;
    for (const SerialRate& r : kSerialRates) {
        SCOPED_TRACE(r.baud);
        EXPECT_EQ(std::to_string(r.baud), r.text);
        const uint8_t sum = static_cast<uint8_t>(0x03 + 0x28 + r.radioCode);
        EXPECT_EQ(Bytes(r.switchRequest.text),
                  (std::vector<uint8_t>{0x55, 0xAA, 0x03, 0x28, r.radioCode, 0x00, sum}));
        EXPECT_EQ(r.switchRequest.bytes, 7);
        for (unsigned t : {r.scanTimer, r.switchTimer}) {
            EXPECT_TRUE(timers.insert(t).second) << "timer " << t << " twice";
            EXPECT_GE(t, kFirstTimer);
            EXPECT_LE(t, kLastTimer);
        }
        EXPECT_EQ(SerialRateAt(SerialRateIndex(r.baud)), r.baud);
#ifndef _WIN32
        EXPECT_NE(SpeedConstant(r.baud), B0);
#endif
    }
    EXPECT_EQ(SerialRateIndex(57600), -1);
    EXPECT_EQ(SerialRateAt(-1), kSerialRates[0].baud); // no selection opens at the first rate
    EXPECT_EQ(SerialRateList(), "9600, 19200 or 38400");
}

TEST(SerialRates, BothRateSelectorsListTheTable)
{
    for (int id : {IDC_BAUD, IDC_RADIO_BAUD}) {
        const ControlTemplate* found = nullptr;
        for (const ControlTemplate& c : ConfigDialogTemplate().controls)
            if (c.id == id) found = &c;
        ASSERT_NE(found, nullptr);
        ASSERT_EQ(found->items.size(), kSerialRates.size());
        for (size_t i = 0; i < kSerialRates.size(); ++i)
            EXPECT_EQ(found->items[i], kSerialRates[i].text);
    }
}

} // namespace
