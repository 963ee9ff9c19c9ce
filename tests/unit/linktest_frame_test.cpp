// The link test's frames, how a receiver finds them, and what it counts.
#include "linktest/link_counts.h"
#include "linktest/test_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace linktest;
using Bytes = std::vector<uint8_t>;

// The sequence 0x55AA55AA and the send time are chosen because their raw bytes would be 0x55 and
// 0xAA; the frame must carry them in another form and the reader must still return the exact
// values.
TEST(TestFrame, NoSizeOrNumberGivesARadioCommandAndTheReaderTakesItBack)
{
    for (int size = kMinFrameBytes; size <= kMaxFrameBytes; size += 7) {
        for (const uint32_t sequence : {0u, 1u, 0x55AA55AAu, 0xFFFFFFFFu}) {
            const Bytes f = BuildTestFrame(sequence, 0xAA55AA55AAull, size);
            ASSERT_EQ(f.size(), size_t(size));
            // 0x55 is the letter U and lies within the printable range, so it needs its own check;
            // 0xAA is already outside that range.
            for (const uint8_t b : f)
                ASSERT_TRUE(b != 0x55 && b != 0xAA && b >= 0x20 && b < 0x7F) << size << " " << int(b);
            FrameReader reader(size);
            // A complete frame is returned by the Feed that brings its last byte, without waiting
            // for Finish.
            const std::vector<FoundFrame> found = reader.Feed(f.data(), f.size());
            ASSERT_EQ(found.size(), 1u);
            EXPECT_TRUE(found[0].good);
            EXPECT_EQ(found[0].sequence, sequence);
            EXPECT_EQ(found[0].sendUs, 0xAA55AA55AAull);
        }
    }
}

// What arrives, fed in pieces of 5 bytes: g a good frame, d a damaged one.
TEST(FrameReader, DamagedFramesCountOnceAndGoodOnesAroundThemStayGood)
{
    constexpr int kSize = 32;
    auto frame = [](uint32_t n) { return BuildTestFrame(n, 1000 * n, kSize); };
    // Flips a single bit. At position 0 this turns the start marker '<' (0x3C) into '8' (0x38), so
    // the reader no longer sees a frame begin there.
    auto flipped = [&](uint32_t n, size_t at) {
        Bytes f = frame(n);
        f[at] ^= 0x04;
        return f;
    };
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // The expected string has one letter per reported frame, in stream order. Stray bytes between
    // two good frames give no letter, while a damaged frame gives exactly one d.
    const struct {
        const char* what;
        Bytes stream;
        std::string seen;
    } cases[] = {
        {"two good", join({frame(0), frame(1)}), "gg"},
        {"a flipped payload bit", join({frame(0), flipped(1, 20), frame(2)}), "gdg"},
        {"a flipped check digit", join({flipped(0, 25), frame(1)}), "dg"},
        {"the start marker hit", join({frame(0), flipped(1, 0), frame(2)}), "gdg"},
        {"the start marker of the last frame hit", join({frame(0), flipped(1, 0)}), "gd"},
        {"a payload byte turned into a start marker", join({[&] {
                                                                Bytes f = frame(0);
                                                                // A reader that trusted this marker would take the
                                                                // last 10 bytes of frame 0 and the first 22 of frame
                                                                // 1 as one frame and lose the good one. It has to
                                                                // report one damaged frame and still find frame 1 at
                                                                // its real start.
                                                                f[22] = '<';
                                                                return f;
                                                            }(),
                                                            frame(1)}),
         "dg"},
        {"a few noise bytes between frames", join({frame(0), Bytes{0x00, 0xFF, 0x7E}, frame(1)}), "gg"},
        {"the last frame cut short", join({frame(0), [&] {
                                                        Bytes f = frame(1);
                                                        // Only 20 of the 32 bytes arrive. While more could
                                                        // still come this is merely an unfinished frame, so
                                                        // the d is due only once the stream has ended.
                                                        f.resize(20);
                                                        return f;
                                                    }()}), "gd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FrameReader reader(kSize);
        std::string seen;
        // Five doesn't divide 32, so frames straddle the pieces: the second frame of an unbroken
        // stream starts at byte 32, inside the piece 30 to 34. The reader must keep the remainder
        // between calls, and the minimum shortens the last piece.
        for (size_t at = 0; at < c.stream.size(); at += 5)
            for (const FoundFrame& f : reader.Feed(c.stream.data() + at, std::min<size_t>(5, c.stream.size() - at)))
                seen += f.good ? 'g' : 'd';
        // Finish comes after the last piece, and what it returns belongs at the end of the same
        // sequence.
        for (const FoundFrame& f : reader.Finish())
            seen += f.good ? 'g' : 'd';
        EXPECT_EQ(seen, c.seen);
    }
}

TEST(DirectionCounter, CountsLatencyOrderAndRates)
{
    DirectionCounter counter(32);
    for (int i = 0; i < 10; ++i)
        counter.Sent();
    // Frames 0-5 and 7 arrive, 6 after 7, 3 twice, one damaged; 8 and 9 never.
    const uint32_t order[] = {0, 1, 2, 3, 3, 4, 5, 7, 6};
    // Frame n is sent at n times 100 ms and arrives n + 1 ms later, so frame 7 arrives at 708000
    // us with a latency of 8 ms.
    for (const uint32_t n : order)
        counter.Found({true, n, n * 100000ull}, n * 100000ull + (n + 1) * 1000);
    // A default frame is a damaged one. It comes later than every good frame, yet must not stretch
    // the time the throughput is taken over.
    counter.Found({}, 900000);
    const DirectionSummary s = counter.Summary(2000000);
    EXPECT_EQ(s.sent, 10);
    // Nine good arrivals less the second copy of frame 3.
    EXPECT_EQ(s.received, 8);
    EXPECT_EQ(s.duplicated, 1);
    // Only frame 6 counts, as it comes after 7; the gap before 7 and the repeated 3 do not.
    EXPECT_EQ(s.outOfOrder, 1);
    EXPECT_EQ(s.corrupted, 1);
    // Of 10 sent, 8 were received and 1 came damaged, which leaves 1 lost. The error rate below
    // takes both failures: (1 + 1) / 10 = 0.2.
    EXPECT_EQ(s.lost, 1);
    EXPECT_DOUBLE_EQ(s.per, 0.2);
    EXPECT_DOUBLE_EQ(s.latencyMsP50, 4.0); // 1..8 ms
    EXPECT_DOUBLE_EQ(s.latencyMsP95, 8.0);
    // 8 good frames of 256 bits up to the last good one, at 0.708 s.
    EXPECT_NEAR(s.throughputBps, 8 * 256 / 0.708, 0.5);
    // The text rounds where the summary does not: 2048 bits in 0.708 s are about 2892.7, written
    // as 2893.
    EXPECT_EQ(SummaryJson(s), "{\"sent\":10,\"received\":8,\"lost\":1,\"corrupted\":1,\"duplicated\":1,"
                              "\"out_of_order\":1,\"per\":0.2000,\"latency_ms_p50\":4.0,\"latency_ms_p95\":8.0,"
                              "\"latency_ms_p99\":8.0,\"throughput_bps\":2893}");
}

} // namespace
