// Calls that are interrupted, would block or come back short lose nothing.
#include "port_fixture.h"

#include <cerrno>

namespace
{

// Every fourth call is interrupted, every fourth would block, the rest move
// at most `most` bytes.
template <typename Real> auto Stuttering(Real real, size_t most)
{
    // Shared, so that copies of the returned callable go on with one count instead of each
    // starting again at the interrupted call.
    auto calls = std::make_shared<std::atomic<int>>(0);
    return [real, most, calls](int fd, auto buf, size_t count) -> ssize_t {
        switch ((*calls)++ % 4) {
        case 0:
            errno = EINTR;
            return -1;
        case 2:
            errno = EAGAIN;
            return -1;
        default:
            // Asked for 100 bytes with `most` 5, it moves 5 and returns 5; the caller has to come
            // back for the other 95.
            return real(fd, buf, std::min(count, most));
        }
    };
}

// Byte i is i * step + 1 modulo 256: step 7 gives 1, 8, 15 and so on. An odd step goes through all
// 256 values before repeating, so a lost or swapped byte shows in the comparison.
std::vector<uint8_t> Pattern(size_t n, int step)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(i * step + 1);
    return bytes;
}

TEST_F(PortOnPty, InterruptedBlockedAndShortCallsLoseAndReportNothing)
{
    // The wrappers go in before OpenAndStart, so the port meets them from its first call.
    calls.read = Stuttering(calls.read, 5);
    calls.write = Stuttering(calls.write, 7);
    auto realPoll = calls.poll;
    auto polls = std::make_shared<std::atomic<int>>(0);
    calls.poll = [realPoll, polls](pollfd* fds, nfds_t n, int timeout) {
        // The comma expression sets errno and then returns -1; the first poll fails this way, then
        // every third.
        if ((*polls)++ % 3 == 0) return errno = EINTR, -1;
        return realPoll(fds, n, timeout);
    };
    calls.ioctl = [real = calls.ioctl, n = std::make_shared<std::atomic<int>>(0)](int fd, unsigned long r,
                                                                                  void* a) {
        if ((*n)++ % 2 == 0) return errno = EINTR, -1;
        return real(fd, r, a);
    };
    OpenAndStart();

    const std::vector<uint8_t> incoming = Pattern(1000, 7);
    for (size_t at = 0; at < incoming.size(); at += 100)
        pty->Send({incoming.begin() + at, incoming.begin() + at + 100});
    ASSERT_TRUE(ServeUntilReceived(incoming.size()));
    EXPECT_EQ(host.ReceivedBytes(), incoming);

    const std::vector<uint8_t> outgoing = Pattern(1500, 13);
    port->WriteBytes(outgoing.data(), static_cast<int>(outgoing.size()));
    EXPECT_EQ(PeerReceive(outgoing.size()), outgoing);
    // Serving a little longer gives a late error message the chance to appear before the boxes are
    // checked.
    host.ServeFor(20);
    EXPECT_TRUE(host.boxes.empty());
    for (auto& b : host.boxes)
        ADD_FAILURE() << b.text;
}

} // namespace
