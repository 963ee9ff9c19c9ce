// Finding a reply in a reply window: the first occurrence of the pattern that
// begins a whole frame with the right checksum; a window without one holds none.
#include "platform/text.h"
#include "radio/frames.h"
#include "radio/reply_frame.h"

#include <gtest/gtest.h>

namespace
{

TEST(FindReply, TheFirstWholeFrameWithItsChecksum)
{
    const struct {
        const char* window;
        int frame;
    } cases[] = {
        {"55 AB 03 24 03 00 2A", 0},
        {"55 AB 03 24 05 55 AB 03 24 03 00 2A", 15},        // a decoy first
        {"12 55 AB 03 24 03 00 2A 55 AB 03 24 04 00 2B", 3}, // two whole: the first
        {"55 AB 03 24 05 55 AB 03 24 03 00 2B", -1},         // wrong checksum: none
        {"55 AB 03 24 05 55 AB 03 24 03 00", -1},            // cut short: none
        {"55 AB 03 24 03 00 2A 41", 0},                      // bytes after the frame
        {"55 AB 03 24 03 0 2A", -1},                         // not a byte where the checksum is
        {"41 42", -1},
        {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindReplyFrame(Text(c.window), reply::kChannel.text), c.frame) << c.window;
}

TEST(FindReply, TheChecksumCarriesIntoItsHighByte)
{
    // A frequency answer whose sum is 0x0845: the high byte counts too.
    const Text answer(
        "55 AB 1B 21 01 41 A6 1A 41 A6 1A 41 A6 1A 41 A6 1A 41 A6 1A 41 A6 1A 41 A6 1A 41 A6 1A 08 45");
    const Text decoy("55 AB 1B 21 01 ");
    EXPECT_EQ(FindReplyFrame(decoy + answer, reply::kFrequencies.text), decoy.GetLength());
    Text wrongHigh = answer;
    wrongHigh.bytes()[answer.GetLength() - 4] = '5';
    EXPECT_EQ(FindReplyFrame(decoy + wrongHigh, reply::kFrequencies.text), -1);
}

} // namespace
