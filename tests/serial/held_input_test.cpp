// Held input on a pseudo-terminal: while the monitor thread holds a stream,
// the line looks at the device now and then instead of waking for every
// chunk, stamps what it finds by the line's speed, and reports it as soon as
// a look finds the stream paused.
#include "platform/posix/serial_line_posix.h"
#include "pty.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace
{

using namespace std::chrono_literals;

TEST(HeldInput, IsLookedAtStampedAtTheLineSpeedAndReportedWhenTheStreamPauses)
{
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    PosixSerialCalls calls = SystemSerialCalls();
    // Polls that watched the device, and all polls, while the test counts.
    auto watched = std::make_shared<std::atomic<int>>(0);
    auto polls = std::make_shared<std::atomic<int>>(0);
    calls.poll = [real = calls.poll, watched, polls](pollfd* fds, nfds_t n, int timeout) {
        ++*polls;
        for (nfds_t i = 0; i < n; ++i)
            *watched += fds[i].fd >= 0 && fds[i].events == POLLIN && i == 1;
        return real(fds, n, timeout);
    };
    std::unique_ptr<SerialLine> line = OpenPosixSerialLine(pty.Name(), calls);
    ASSERT_TRUE(line);
    LineState state;
    state.baud = 38400;
    ASSERT_TRUE(line->SetState(state));
    LineEvent stop, write;

    // The first byte after a quiet spell is read as it comes.
    pty.Send({0x01});
    ASSERT_EQ(line->Wait(stop, write), SerialLine::kReceived);
    uint8_t bytes[16];
    size_t count = 0;
    MonotonicTime first;
    ASSERT_TRUE(line->ReadBytes(bytes, sizeof bytes, count, first));
    ASSERT_EQ(count, 1u);

    // Held for long, but the stream stops at once: reported at the look that
    // finds nothing more, timed as eight characters after the first byte.
    const MonotonicTime heldAt = MonotonicClockNow();
    line->HoldInput(heldAt + 10s);
    *watched = 0;
    *polls = 0;
    pty.Send({0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09});
    ASSERT_EQ(line->Wait(stop, write), SerialLine::kReceived);
    EXPECT_LT(MonotonicClockNow() - heldAt, 1s);
    EXPECT_EQ(*watched, 0);
    EXPECT_LE(*polls, 4);
    MonotonicTime arrival;
    ASSERT_TRUE(line->ReadBytes(bytes, sizeof bytes, count, arrival));
    ASSERT_EQ(count, 8u);
    EXPECT_EQ(bytes[7], 0x09);
    EXPECT_EQ(arrival, first + 8 * CharacterTime(state));

    // Not held, the device is watched again.
    pty.Send({0x0A});
    ASSERT_EQ(line->Wait(stop, write), SerialLine::kReceived);
    EXPECT_GT(*watched, 0);
}

} // namespace
