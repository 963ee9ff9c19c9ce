// Frequencies between the 25 kHz channels: told, compared or brought down.
#include "cli/radio_settings.h"

#include <gtest/gtest.h>

namespace
{

// Takes one settings value through the ways an off-grid frequency is handled: noted, allowed or
// refused by validation, and snapped. SnapToGrid changes s in place, so the checks that need the
// off-grid values run before it.
TEST(RadioSettings, AFrequencyOffTheGridIsToldComparedOrSnapped)
{
    // Indexes 1 and 4 are named channel_2 and channel_5; each lies 12.5 kHz above its grid point,
    // halfway to the next.
    RadioSettings s{9600, 1, {463.125, 463.1375, 450.0, 470.0, 464.0125, 465.0, 466.0, 467.0}, 9600};
    const std::vector<std::string> notes = OffGridFrequencies(s);
    const std::vector<std::string> expected = {
        "frequencies_mhz/channel_2: 463.1375 MHz is off the 25 kHz grid (on it: 463.1250)",
        "frequencies_mhz/channel_5: 464.0125 MHz is off the 25 kHz grid (on it: 464.0000)",
    };
    EXPECT_EQ(notes, expected);
    EXPECT_EQ(ValidateSettings(s, OffGrid::Allow), "");
    const std::string refused = ValidateSettings(s);
    EXPECT_NE(refused.find("channel_2: 463.1375 MHz is not on the 25 kHz channel grid"), std::string::npos);
    EXPECT_NE(refused.find("; frequencies_mhz/channel_5: 464.0125"), std::string::npos) << refused;
    SnapToGrid(s);
    EXPECT_DOUBLE_EQ(s.frequenciesMhz[1], 463.125);
    EXPECT_DOUBLE_EQ(s.frequenciesMhz[4], 464.0);
    EXPECT_EQ(ValidateSettings(s), "");
}

} // namespace
