// Delivery of received bytes and the write requests, on a pseudo-terminal.
#include "port_fixture.h"

#include <sys/ioctl.h>

namespace
{

using Message = RecordingHost::Message;

// Each byte comes as its own WM_USER + 7 message, and a single WM_USER + 8 follows the whole
// group. As that one is last, waiting for it is enough to have them all.
TEST_F(PortOnPty, BytesArrivingTogetherAreDeliveredInOrderThenTheRxFlagMessage)
{
    OpenAndStart();
    pty->Send({0x55, 0xAB, 0x02});
    ASSERT_TRUE(host.ServeUntil([&] { return host.CountOf(WM_USER + 8) >= 1; }));
    std::vector<Message> expected = {{WM_USER + 7, 0x55, kPort},
                                     {WM_USER + 7, 0xAB, kPort},
                                     {WM_USER + 7, 0x02, kPort},
                                     {WM_USER + 8, 0, kPort}};
    EXPECT_EQ(host.messages, expected);
}

TEST_F(PortOnPty, ZeroAndFFAreDeliveredAsZeroAnd255)
{
    OpenAndStart();
    // The two edge values: 0 must not be taken for the end of a text, and 0xFF must arrive as 255,
    // not as a negative number.
    pty->Send({0x00, 0xFF});
    ASSERT_TRUE(ServeUntilReceived(2));
    EXPECT_EQ(host.ReceivedBytes(), (std::vector<uint8_t>{0, 255}));
}

TEST_F(PortOnPty, WriteTextPutsExactlyItsBytesWithoutTheTerminator)
{
    OpenAndStart();
    port->WriteText("AB");
    EXPECT_EQ(PeerReceive(2), Bytes("AB"));
    // A terminating zero would arrive as a third byte within this time.
    EXPECT_TRUE(PeerReceiveFor(100).empty());
}

TEST_F(PortOnPty, OfTwoRequestsBeforeTheThreadTakesOneOnlyTheSecondIsWritten)
{
    ASSERT_EQ(Open(), 1);
    // No thread runs yet, so the request stays pending and the next one replaces it. The first is
    // 41 bytes and the second 8, which shows that the length is replaced too.
    port->WriteText("A LONGER TEXT THAT FILLS THE BUFFER FIRST");
    const std::vector<uint8_t> frame = {0x55, 0xAA, 0x04, 0x27, 0x00, 0x00, 0x00, 0x2B};
    port->WriteBytes(frame.data(), 8);
    ASSERT_EQ(port->StartMonitor(), 1);
    EXPECT_EQ(PeerReceive(8), frame);
    EXPECT_TRUE(PeerReceiveFor(100).empty());
}

TEST_F(PortOnPty, RequestsLongerThanTheBufferAreSentWhole)
{
    // Both requests exceed the 2048 bytes given to OpenPort as the buffer size.
    OpenAndStart();
    std::vector<uint8_t> block(5000);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 7);
    port->WriteBytes(block.data(), static_cast<int>(block.size()));
    EXPECT_EQ(PeerReceive(block.size()), block);

    std::string text(3000, 'x');
    port->WriteText(text.c_str());
    EXPECT_EQ(PeerReceive(text.size()), Bytes(text));
}

TEST_F(PortOnPty, ARequestDuringAWriteWaitsForTheNextWrite)
{
    // The gate holds the monitor thread inside its first write, and inWrite tells the test that it
    // got there.
    std::atomic<bool> gate{true}, inWrite{false};
    auto realWrite = calls.write;
    calls.write = [&, realWrite](int fd, const void* buf, size_t count) {
        inWrite = true;
        while (gate.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return realWrite(fd, buf, count);
    };
    OpenAndStart();
    port->WriteText("FIRST");
    for (int i = 0; i < 5000 && !inWrite; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(inWrite);
    // The gate opens only after this call, so the request has to return without waiting for the
    // write in progress.
    port->WriteText("2ND");
    gate = false;
    EXPECT_EQ(PeerReceive(8), Bytes("FIRST2ND"));
    port.reset(); // the thread ends while what the calls use is still here
}

TEST_F(PortOnPty, BytesUnreadWhenAWriteStartsAreDiscardedLaterOnesDelivered)
{
    // Keep the monitor thread from seeing input until it has written once, so
    // the stale bytes are still unread when the write starts.
    std::atomic<bool> hideInput{true};
    auto realPoll = calls.poll;
    calls.poll = [&, realPoll](pollfd* fds, nfds_t n, int timeout) {
        // Works on a copy, so the caller's descriptors stay as they were and only the results are
        // written back.
        std::vector<pollfd> copy(fds, fds + n);
        // A negative descriptor makes poll skip the entry. Just the device's input is hidden; the
        // thread still wakes for requests.
        if (hideInput)
            for (pollfd& p : copy)
                if (p.fd == deviceFd && (p.events & POLLIN)) p.fd = -1;
        int r = realPoll(copy.data(), n, timeout);
        for (nfds_t i = 0; i < n; ++i)
            fds[i].revents = copy[i].revents;
        return r;
    };
    auto realWrite = calls.write;
    calls.write = [&, realWrite](int fd, const void* buf, size_t count) {
        hideInput = false;
        return realWrite(fd, buf, count);
    };
    OpenAndStart();
    pty->Send(Bytes("STALE"));
    int queued = 0;
    for (int i = 0; i < 2000 && queued < 5; ++i) {
        // Asks the port's own descriptor how much is unread, so the write is requested only once
        // all five bytes have arrived.
        ioctl(deviceFd, FIONREAD, &queued);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(queued, 5);
    port->WriteText("Q");
    EXPECT_EQ(PeerReceive(1), Bytes("Q"));
    // Sent only after the device got Q, so the discard at the start of that write cannot catch it.
    pty->Send(Bytes("NEW"));
    ASSERT_TRUE(ServeUntilReceived(3));
    host.ServeFor(50);
    EXPECT_EQ(host.ReceivedBytes(), Bytes("NEW"));
    port.reset(); // the thread ends while what the calls use is still here
}

TEST_F(PortOnPty, StaleBytesWaitingBeforeTheOpenAreNeverDelivered)
{
    // The bytes are sent once the line is open but before OpenPort receives it, and the loop waits
    // until all three are in its input.
    port->SetLineOpener([this](int n) {
        auto line = OpenLine(n);
        pty->Send(Bytes("OLD"));
        int waiting = 0;
        for (int i = 0; i < 2000 && waiting < 3; ++i) {
            line->BytesWaiting(waiting);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(waiting, 3);
        return line;
    });
    OpenAndStart();
    pty->Send(Bytes("NEW"));
    ASSERT_TRUE(ServeUntilReceived(3));
    // Gives old bytes that were wrongly kept time to appear.
    host.ServeFor(50);
    EXPECT_EQ(host.ReceivedBytes(), Bytes("NEW"));
}

TEST_F(PortOnPty, RequestCloseWithAWritePendingStopsWithoutWriting)
{
    ASSERT_EQ(Open(), 1);
    port->WriteText("NEVER");
    port->RequestClose();
    ASSERT_EQ(port->StartMonitor(), 1);
    ASSERT_TRUE(ServeUntilMonitorEnds());
    EXPECT_FALSE(port->HasPort());
    // The thread finds the stop before the pending write, closes the port and ends with this code.
    EXPECT_EQ(port->MonitorExitCode(), 100);
    EXPECT_TRUE(PeerReceiveFor(100).empty());
}

TEST_F(PortOnPty, AStopDuringADeliveryTakesEffectAfterTheWaitingBytes)
{
    OpenAndStart();
    pty->Send(Bytes("12345"));
    ASSERT_TRUE(WaitForPendingDelivery());
    // The thread is still in the delivery of the first byte; the other four are handed on before
    // it obeys the stop.
    port->RequestClose();
    ASSERT_TRUE(ServeUntilMonitorEnds());
    EXPECT_EQ(host.ReceivedBytes(), Bytes("12345"));
    EXPECT_FALSE(port->HasPort());
}

TEST_F(PortOnPty, RequestCloseWithoutAThreadOnlySetsTheStopThatTheNextOpenResets)
{
    ASSERT_EQ(Open(), 1);
    port->RequestClose();
    EXPECT_TRUE(port->HasPort());
    // Had the open not cleared the stop, the new thread would end at once, as it does when the
    // close is requested between open and start.
    OpenAndStart();
    pty->Send({0x42});
    ASSERT_TRUE(ServeUntilReceived(1));
    EXPECT_TRUE(port->MonitorRunning());
}

} // namespace
