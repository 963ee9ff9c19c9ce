// CComPort over the in-memory cable: speeds, garbling, the quiet state, faults.
#include "memory_line.h"
#include "port_fixture.h"

#include "platform/posix/errno_text.h"

#include <cerrno>
#include <cstring>

namespace
{

// Runs CComPort over an in-memory cable whose far end the test drives directly, so speed
// mismatches, injected failures and hang-ups need no device. The opener hands out the wire's
// program end for kPort alone, and what the port sends to its owner gathers in the RecordingHost.
// The monitor thread's deliveries complete only while the test thread serves the host, so the
// tests act on the wire or the port, call Settle, and then compare. The port is declared last and
// so destroyed first, while the host and the wire it uses still exist.
class PortOnWire : public ::testing::Test
{
  protected:
    RecordingHost host;
    std::shared_ptr<MemoryWire> wire = MemoryWire::Create();
    CComPort port;

    void SetUp() override
    {
        port.SetLineOpener([this](int n) { return n == kPort ? wire->OpenProgramEnd() : nullptr; });
    }
    void OpenAndStart(int baud)
    {
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_EQ(port.OpenPort(&host, kPort, baud, 'N', 8, 1, kDialogMask, 2048), 1);
        ASSERT_EQ(port.StartMonitor(), 1);
        // The thread purges the line as it starts: only what comes later counts.
        ASSERT_TRUE(Settle());
    }
    bool Settle()
    {
        return host.ServeUntil([&] { return wire->Quiet(); });
    }
};

TEST_F(PortOnWire, BytesCrossUnchangedAtEqualSpeedsAndGarbledOtherwise)
{
    wire->SetPeerSpeed(19200);
    OpenAndStart(19200);
    EXPECT_EQ(wire->ProgramSpeed(), 19200);
    wire->PeerWrite({0x55, 0xAB});
    port.WriteBytes(std::vector<uint8_t>{0x01, 0x02}.data(), 2);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(host.ReceivedBytes(), (std::vector<uint8_t>{0x55, 0xAB}));
    EXPECT_EQ(wire->PeerTake(), (std::vector<uint8_t>{0x01, 0x02}));

    // Only the peer's speed changes: the port stays at 19200, so each direction now mismatches and
    // its bytes arrive garbled.
    wire->SetPeerSpeed(9600);
    // ReceivedBytes is built from the recorded messages; without the clear, the first two bytes
    // would still lead the result.
    host.messages.clear();
    wire->PeerWrite({0x55, 0xAB});
    // The input is handed on before the write is requested, since a write discards what is still
    // unread when it starts.
    ASSERT_TRUE(Settle());
    port.WriteBytes(std::vector<uint8_t>{0x01}.data(), 1);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(host.ReceivedBytes(),
              (std::vector<uint8_t>{MemoryWire::Garble(0x55), MemoryWire::Garble(0xAB)}));
    EXPECT_EQ(wire->PeerTake(), (std::vector<uint8_t>{MemoryWire::Garble(0x01)}));

    port.RequestClose();
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(wire->ProgramEndOpen());
    EXPECT_EQ(wire->ProgramSpeed(), 0);
}

TEST_F(PortOnWire, OpensTheNumberedDeviceWithTheDialogSettings)
{
    int opened = 0;
    port.SetLineOpener([&](int n) {
        opened = n;
        return wire->OpenProgramEnd();
    });
    ASSERT_EQ(port.OpenPort(&host, kPort, 19200, 'N', 8, 1, kDialogMask, 2048), 1);
    EXPECT_EQ(opened, kPort);
    EXPECT_EQ(wire->ProgramSpeed(), 19200);
    const LineTimeouts& t = port.m_timeouts;
    // OpenPort takes no time-outs from its caller, yet all five are 1000 ms once it returns.
    for (uint32_t ms : {t.readIntervalMs, t.readTotalMultiplierMs, t.readTotalConstantMs,
                        t.writeTotalMultiplierMs, t.writeTotalConstantMs})
        EXPECT_EQ(ms, 1000u);
    const LineState& s = port.m_commState;
    EXPECT_EQ(s.baud, 19200);
    EXPECT_EQ(s.parity, 'N');
    EXPECT_EQ(s.dataBits, 8);
    EXPECT_EQ(s.stopBits, StopBits::One);
    EXPECT_EQ(s.eventChar, 'q');
    EXPECT_TRUE(s.rtsEnable);
    EXPECT_EQ(port.m_nWriteBufSize, 2048);
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(PortOnWire, EveryWakeUpActsOnTheAppliedMaskInTableOrder)
{
    const uint32_t mask =
        EV_RXCHAR | EV_RXFLAG | EV_TXEMPTY | EV_CTS | EV_DSR | EV_RLSD | EV_BREAK | EV_ERR | EV_RING;
    ASSERT_EQ(port.OpenPort(&host, kPort, 9600, 'N', 8, 1, mask, 2048), 1);
    ASSERT_EQ(port.StartMonitor(), 1);
    ASSERT_TRUE(Settle());
    // One byte arrives and no modem line changes, yet nine events in the mask give six messages:
    // the wake-up answers the mask, not what happened. Message 7 carries the byte and comes first,
    // 8 comes last.
    wire->PeerWrite({0x31});
    ASSERT_TRUE(Settle());
    std::vector<unsigned> sent;
    for (const auto& m : host.messages) {
        sent.push_back(m.message - WM_USER);
        EXPECT_EQ(m.lParam, kPort);
    }
    EXPECT_EQ(sent, (std::vector<unsigned>{7, 2, 1, 4, 5, 8}));
}

TEST_F(PortOnWire, QuietOnlyWhenEveryByteIsHandedOn)
{
    OpenAndStart(9600);
    wire->PeerWrite({1, 2, 3});
    // The monitor thread sits in the first delivery until the GUI serves it.
    for (int i = 0; i < 5000 && !host.Pending(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(host.Pending());
    EXPECT_FALSE(wire->Quiet());
    // WaitQuiet serves no deliveries, and this is the thread that would serve them, so the wait
    // can only run out.
    EXPECT_FALSE(wire->WaitQuiet(20));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(host.ReceivedBytes(), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(wire->WaitQuiet(0));
}

TEST_F(PortOnWire, ASecondProgramEndIsBusy)
{
    OpenAndStart(9600);
    CComPort second;
    second.SetLineOpener([this](int) { return wire->OpenProgramEnd(); });
    // A line that cannot be opened gives 0 and no box; boxes are for failures after the open.
    EXPECT_EQ(second.OpenPort(&host, kPort, 9600, 'N', 8, 1, kDialogMask, 2048), 0);
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(PortOnWire, AnInjectedConfigurationFailureIsReportedOnce)
{
    wire->FailConfigStep(MemoryWire::ConfigStep::GetState);
    // The result tells only that the line opened, so it is 1 although a configuration step failed.
    EXPECT_EQ(port.OpenPort(&host, kPort, 9600, 'N', 8, 1, kDialogMask, 2048), 1);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, ErrorReport("GetCommState()", ErrnoText(EINVAL)));
}

TEST_F(PortOnWire, AHangUpIsReportedOnceAndTheUserCanStillClose)
{
    OpenAndStart(9600);
    wire->HangUp();
    ASSERT_TRUE(host.ServeUntil([&] { return !host.boxes.empty() && wire->Quiet(); }));
    EXPECT_EQ(host.boxes[0].text, ErrorReport("WaitCommEvent()", ErrnoText(EIO)));
    // A write to the lost device must not raise a second box.
    port.WriteText("still sending");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(host.boxes.size(), 1u);
    port.RequestClose();
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(port.HasPort());
    // The device is back: a new open works as before.
    OpenAndStart(9600);
    wire->PeerWrite({7});
    ASSERT_TRUE(Settle());
    EXPECT_EQ(host.ReceivedBytes(), (std::vector<uint8_t>{7}));
}

} // namespace
