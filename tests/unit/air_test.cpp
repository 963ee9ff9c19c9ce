// The air between a pair of radios: when a burst arrives, and what it loses.
#include "air.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// The one payload sent throughout: 256 bits, which is 26.7 ms on the air at 9600 and 13.3 ms at
// 19200. The tests expect 27 and 14, so air time is rounded up to whole milliseconds.
const std::vector<uint8_t> k32Bytes(32, 0x61);

TEST(Air, ABurstArrivesAfterItsAirTimeAndTheDelayAndWaitsForTheOneBefore)
{
    Air air({.delayMs = 40});
    EXPECT_EQ(Air::AirTimeMs(32, 9600), 27); // 256 bits
    EXPECT_EQ(Air::AirTimeMs(32, 19200), 14);
    const AirBurst first = air.Send(0, k32Bytes, 1000, 9600, true);
    EXPECT_EQ(first.fate, BurstFate::Delivered);
    EXPECT_EQ(first.bytes, k32Bytes);
    EXPECT_EQ(first.arriveMs, 1000 + 27 + 40);
    // Sent at 1010 while the first burst is on the air until 1027, so its own 27 ms start there
    // and it arrives at 1094. The delay is added once per burst and does not hold up the next one.
    EXPECT_EQ(air.Send(0, k32Bytes, 1010, 9600, true).arriveMs, 1027 + 27 + 40) << "behind the first";
    EXPECT_EQ(air.Send(1, k32Bytes, 1010, 19200, true).arriveMs, 1010 + 14 + 40) << "the other radio's own";
    const AirBurst unheard = air.Send(0, k32Bytes, 2000, 9600, false);
    EXPECT_EQ(unheard.fate, BurstFate::Unheard);
    EXPECT_TRUE(unheard.bytes.empty());
    // The unheard burst still counts as sent, and radio 1's burst is missing here because counts
    // are kept per radio.
    EXPECT_EQ(air.Counts(0).bursts, 3);
    EXPECT_EQ(air.Counts(0).delivered, 2);
    EXPECT_EQ(air.Counts(0).unheard, 1);
}

TEST(Air, LossesFadesAndBitErrorsFollowTheSeed)
{
    const struct {
        const char* what;
        AirOptions options;
        BurstFate fate; // of every burst that does not arrive
    } cases[] = {
        {"loss", {.lossProbability = 0.3, .seed = 5}, BurstFate::Lost},
        {"fades: 200 ms of every 1000", {.fadeMs = 200, .fadePeriodMs = 1000}, BurstFate::Faded},
        {"bit errors", {.bitErrorRate = 0.002, .seed = 9}, BurstFate::Delivered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BurstFate> fates[2];
        std::vector<std::vector<uint8_t>> bytes[2];
        // Two fresh Air objects with equal options must give the same fates and bytes, flipped
        // bits included.
        for (int run = 0; run < 2; ++run) {
            Air air(c.options);
            for (int i = 0; i < 200; ++i) {
                // Bursts start 100 ms apart and last 27 ms, so none waits behind another and the
                // start time stays i * 100.
                AirBurst b = air.Send(0, k32Bytes, i * 100, 9600, true);
                fates[run].push_back(b.fate);
                bytes[run].push_back(b.bytes);
                if (c.fate == BurstFate::Faded) {
                    // On the air from i*100 for 27 ms: inside a fade or across its start.
                    const int64_t at = (i * 100) % 1000;
                    EXPECT_EQ(b.fate == BurstFate::Faded, at < 200 || at + 27 > 1000) << i;
                }
                // A burst with flipped bits is still Delivered; the flips are counted against the
                // payload.
                if (b.fate == BurstFate::Delivered) {
                    int flipped = 0;
                    for (size_t k = 0; k < b.bytes.size(); ++k)
                        flipped += __builtin_popcount(b.bytes[k] ^ k32Bytes[k]);
                    EXPECT_EQ(flipped, b.flippedBits);
                }
            }
            const AirCounts& n = air.Counts(0);
            EXPECT_EQ(n.bursts, 200);
            EXPECT_EQ(n.delivered + n.lost + n.faded, 200);
            // 200 bursts at 0.3 give 60 on average; the margin of 25 is nearly four standard
            // deviations.
            if (c.fate == BurstFate::Lost) EXPECT_NEAR(double(n.lost), 60, 25);
            // Of the ten phases 0 to 900, only 0 and 100 lie in the fade, and the burst at 900
            // ends at 927: 2 of 10, so 40 of 200.
            if (c.fate == BurstFate::Faded) EXPECT_EQ(n.faded, 40);
            // About 0.5 flips are expected in 256 bits, so roughly 40 % of bursts, some 80, should
            // be damaged; 20 is a loose floor.
            if (c.options.bitErrorRate > 0) EXPECT_GT(n.damaged, 20);
        }
        EXPECT_EQ(fates[0], fates[1]) << "one seed, one run";
        EXPECT_EQ(bytes[0], bytes[1]);
    }
}

} // namespace
