// Sending the send box once and periodically, on the virtual clock.
#include "terminal_session.h"

#include "platform/encoding.h"

#include <climits>

namespace
{

const char* const kNotOpen = "串口没有打开";
const char* const kOpenFirst = "请先打开串口";

class TerminalSend : public TerminalSession
{
};

std::vector<uint8_t> Repeat(const std::vector<uint8_t>& unit, int times)
{
    std::vector<uint8_t> all;
    for (int i = 0; i < times; ++i)
        all.insert(all.end(), unit.begin(), unit.end());
    return all;
}

std::string RepeatText(const std::string& unit, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += unit;
    return all;
}

TEST_F(TerminalSend, SendBoxReachesThePeerAndIsCounted)
{
    OpenPort();
    struct Case {
        const char* name;
        int textForm;
        std::string box; // UTF-8, typed into 1025
        std::vector<uint8_t> wire;
        int counted;
    };
    const std::vector<uint8_t> frame = {0x55, 0xAA, 0x03, 0x24, 0x00, 0x00, 0x27};
    const Case cases[] = {
        {"text", 1, "ABC", {0x41, 0x42, 0x43}, 3},
        {"Chinese character", 1, "中", {0xD6, 0xD0}, 2},
        {"hex pairs", 0, "55 AA 03 24 00 00 27", frame, 7},
        {"hex without spaces", 0, "55AA0324000027", frame, 5},
        {"hex with a trailing space", 0, "55 AA 03 24 00 00 27 ", frame, 7},
        {"hex, empty box", 0, "", {}, 0},
        {"hex stops at the first bad pair", 0, "55 AA, 03", {0x55, 0xAA}, 3},
        // Longer than the 512-byte send buffer and the 2047-byte text limit:
        // sent whole, never cut.
        {"700 hex pairs", 0, RepeatText("5A ", 700), Repeat({0x5A}, 700), 700},
        {"3000 text bytes", 1, RepeatText("xyz", 1000), Repeat({'x', 'y', 'z'}, 1000), 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetBox(IDC_TEXT_SEND, c.textForm);
        host.Type(IDC_SEND_BOX, c.box.c_str());
        host.Click(IDC_CLEAR_COUNTERS);
        host.Click(IDC_SEND);
        host.Settle();
        EXPECT_EQ(PeerReceived(), c.wire);
        EXPECT_EQ(Label(IDC_TX_FRAMES), "1");
        EXPECT_EQ(Label(IDC_TX_BYTES), std::to_string(c.counted));

        // The same text again is another frame.
        host.Click(IDC_SEND);
        host.Settle();
        EXPECT_EQ(PeerReceived(), c.wire);
        EXPECT_EQ(Label(IDC_TX_FRAMES), "2");
        EXPECT_EQ(Label(IDC_TX_BYTES), std::to_string(2 * c.counted));
    }
    EXPECT_EQ(host.Boxes().size(), 0u);
}

TEST_F(TerminalSend, SendWithThePortClosedTellsTheUserAndCountsNothing)
{
    host.Type(IDC_SEND_BOX, "ABC");
    host.Click(IDC_SEND);
    host.Settle();
    EXPECT_EQ(Boxes(kNotOpen), 1);
    EXPECT_EQ(Label(IDC_TX_FRAMES), "0");
    EXPECT_EQ(Label(IDC_TX_BYTES), "0");
    EXPECT_TRUE(wire->PeerTake().empty());
}

class TerminalAutoSend : public TerminalSession
{
  protected:
    void SetUp() override
    {
        TerminalSession::SetUp();
        OpenPort();
        host.Type(IDC_SEND_BOX, "AB");
    }
    // Times (relative to `from`) at which timer 10 fired since `firstIndex`.
    std::vector<int64_t> SendTimes(size_t firstIndex, int64_t from) const
    {
        std::vector<int64_t> times;
        const std::vector<VirtualHost::FiredTimer>& fired = host.FiredTimers();
        for (size_t i = firstIndex; i < fired.size(); ++i)
            if (fired[i].id == 10) times.push_back(fired[i].at - from);
        return times;
    }
};

TEST_F(TerminalAutoSend, PeriodIsReadWhenAutoSendStarts)
{
    struct Case {
        const char* entry;
        uint32_t stored;
        const char* shown;
        unsigned timerMs;
    };
    const Case cases[] = {
        {"10", 30, "30", 30},
        {"30", 30, "30", 30},
        {"", 30, "30", 30},
        {"abc", 30, "30", 30},
        {"0", 30, "30", 30},
        {"31", 31, "31", 31},
        {" 1000ms", 1000, " 1000ms", 1000},
        // A negative entry is a very long period; the host's timer holds at
        // most INT_MAX milliseconds (more than 24 days).
        {"-1", 4294967295u, "-1", INT_MAX},
        {"-2147483000", 2147484296u, "-2147483000", INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        host.Type(IDC_PERIOD, c.entry);
        host.Click(IDC_AUTO_SEND);
        ASSERT_EQ(h.dlg.m_bAutoSend, 1);
        EXPECT_EQ(h.dlg.m_nAutoSendMs, c.stored);
        EXPECT_EQ(host.TextUtf8(IDC_PERIOD), c.shown);
        EXPECT_EQ(host.TimerPeriod(10), c.timerMs);
        host.Click(IDC_AUTO_SEND);
        EXPECT_FALSE(host.TimerArmed(10));
    }
}

TEST_F(TerminalAutoSend, SendsEveryPeriodAfterThePreviousSend)
{
    struct Case {
        const char* entry;
        int64_t period;
    };
    for (const Case c : {Case{"10", 30}, Case{"1000", 1000}}) {
        SCOPED_TRACE(c.entry);
        const int64_t period = c.period;
        host.Type(IDC_PERIOD, c.entry);
        host.Click(IDC_CLEAR_COUNTERS);
        const size_t first = host.FiredTimers().size();
        const int64_t start = host.Now();
        host.Click(IDC_AUTO_SEND);
        host.Advance(3 * period + period / 2);
        EXPECT_EQ(SendTimes(first, start), (std::vector<int64_t>{period, 2 * period, 3 * period}));
        EXPECT_EQ(Label(IDC_TX_FRAMES), "3");
        EXPECT_EQ(PeerReceived(), Bytes("ABABAB"));
        host.Click(IDC_AUTO_SEND);
        host.Advance(3 * period);
        EXPECT_EQ(Label(IDC_TX_FRAMES), "3") << "stopped";
    }
}

TEST_F(TerminalAutoSend, EachSendReadsTheBoxAndTheFormAfreshButNotThePeriod)
{
    host.Type(IDC_SEND_BOX, "41 42");
    host.Type(IDC_PERIOD, "100");
    host.Click(IDC_AUTO_SEND);
    host.Advance(100);
    EXPECT_EQ(PeerReceived(), Bytes("41 42"));

    // Unchecking 1013 while running: the next sends parse the box as hex.
    host.Click(IDC_TEXT_SEND);
    host.Advance(100);
    EXPECT_EQ(PeerReceived(), (std::vector<uint8_t>{0x41, 0x42}));
    host.Type(IDC_SEND_BOX, "43");
    host.Advance(100);
    EXPECT_EQ(PeerReceived(), (std::vector<uint8_t>{0x43}));

    // A new period counts only from the next start.
    host.Type(IDC_PERIOD, "500");
    size_t first = host.FiredTimers().size();
    int64_t start = host.Now();
    host.Advance(450);
    EXPECT_EQ(SendTimes(first, start), (std::vector<int64_t>{100, 200, 300, 400}));
    host.Click(IDC_AUTO_SEND);
    host.Click(IDC_AUTO_SEND);
    first = host.FiredTimers().size();
    start = host.Now();
    host.Advance(1100);
    EXPECT_EQ(SendTimes(first, start), (std::vector<int64_t>{500, 1000}));
    EXPECT_EQ(host.TextUtf8(IDC_PERIOD), "500");
}

TEST_F(TerminalAutoSend, ClosingThePortStopsItAndTheCheckMarkOutlivesTheReopen)
{
    host.Type(IDC_PERIOD, "100");
    host.Click(IDC_AUTO_SEND);
    host.Advance(250);
    ASSERT_EQ(PeerReceived(), Bytes("ABAB"));

    host.Click(IDC_OPEN_CLOSE); // close
    host.Advance(1000);
    EXPECT_FALSE(host.TimerArmed(10));
    EXPECT_EQ(host.GetCheck(IDC_AUTO_SEND), 1);
    EXPECT_EQ(h.dlg.m_bAutoSend, 1);

    OpenPort(); // the counters are cleared after the link gave up
    EXPECT_EQ(host.GetCheck(IDC_AUTO_SEND), 1) << "still checked, yet nothing is sent";
    host.Advance(1000);
    EXPECT_EQ(Label(IDC_TX_FRAMES), "0");
    EXPECT_TRUE(PeerReceived().empty());

    // The first click removes the mark and stops nothing; the second starts again.
    host.Click(IDC_AUTO_SEND);
    EXPECT_EQ(host.GetCheck(IDC_AUTO_SEND), 0);
    EXPECT_EQ(h.dlg.m_bAutoSend, 0);
    host.Advance(1000);
    EXPECT_EQ(Label(IDC_TX_FRAMES), "0");
    host.Click(IDC_AUTO_SEND);
    EXPECT_EQ(host.GetCheck(IDC_AUTO_SEND), 1);
    host.Advance(250);
    EXPECT_EQ(Label(IDC_TX_FRAMES), "2");
    EXPECT_EQ(PeerReceived(), Bytes("ABAB"));
    EXPECT_EQ(host.Boxes().size(), 0u);
}

TEST_F(TerminalAutoSend, PortGoneUnderTimerTenTellsTheUserAndKeepsTrying)
{
    host.Type(IDC_PERIOD, "100");
    host.Click(IDC_AUTO_SEND);
    host.Advance(100);
    ASSERT_EQ(Label(IDC_TX_FRAMES), "1");

    // The port goes away without the close button (as when link
    // establishment's reopen fails): timer 10 keeps its chain.
    h.dlg.m_comPort.RequestClose();
    host.Settle();
    ASSERT_FALSE(h.dlg.m_comPort.HasPort());
    host.Advance(300);
    EXPECT_EQ(Boxes(kNotOpen), 3);
    EXPECT_TRUE(host.TimerArmed(10));
    EXPECT_EQ(Label(IDC_TX_FRAMES), "1");

    // Unchecking with the port closed: the other box; the pending send still
    // comes once more, and then the chain ends because 1016 is unchecked.
    host.Click(IDC_AUTO_SEND);
    EXPECT_EQ(Boxes(kOpenFirst), 1);
    EXPECT_EQ(host.GetCheck(IDC_AUTO_SEND), 0);
    EXPECT_EQ(h.dlg.m_bAutoSend, 0);
    host.Advance(500);
    EXPECT_EQ(Boxes(kNotOpen), 4);
    EXPECT_FALSE(host.TimerArmed(10));

    // Checking again with the port still closed is refused the same way.
    host.Click(IDC_AUTO_SEND);
    EXPECT_EQ(Boxes(kOpenFirst), 2);
    EXPECT_EQ(host.GetCheck(IDC_AUTO_SEND), 0);
    EXPECT_FALSE(host.TimerArmed(10));
}

} // namespace

namespace
{

// Once the device is reported gone the port closes as by the button: the
// counters stop at what reached the device and one click opens again.
TEST_F(TerminalAutoSend, ADeviceThatDisappearsClosesThePortAndStopsAutoSend)
{
    host.Type(IDC_PERIOD, "100");
    host.Click(IDC_AUTO_SEND);
    host.Advance(250);
    ASSERT_EQ(Label(IDC_TX_FRAMES), "2");

    wire->HangUp();
    host.Advance(1000);
    ASSERT_EQ(host.Boxes().size(), 1u);
    EXPECT_NE(host.Boxes()[0].TextUtf8().find(Cp936ToUtf8(LineErrorText(LineErrorCode::DeviceGone))), std::string::npos)
        << host.Boxes()[0].TextUtf8();
    EXPECT_EQ(host.TextUtf8(IDC_OPEN_CLOSE), "打开串口");
    EXPECT_TRUE(host.IsWindowEnabled(IDC_PORT));
    EXPECT_TRUE(host.IsWindowVisible(IDC_ICON_CLOSED));
    EXPECT_EQ(h.dlg.m_bPortOpen, 0);
    EXPECT_EQ(host.GetCheck(IDC_AUTO_SEND), 0);
    EXPECT_EQ(h.dlg.m_bAutoSend, 0);
    EXPECT_FALSE(host.TimerArmed(10));
    EXPECT_EQ(Label(IDC_TX_FRAMES), "2");
    EXPECT_FALSE(h.dlg.m_comPort.HasPort());

    OpenPort();
    EXPECT_EQ(host.TextUtf8(IDC_OPEN_CLOSE), "关闭串口");
    host.Click(IDC_AUTO_SEND);
    host.Advance(250);
    EXPECT_EQ(Label(IDC_TX_FRAMES), "2");
    EXPECT_EQ(PeerReceived(), Bytes("ABAB"));
    EXPECT_EQ(host.Boxes().size(), 1u);
}

} // namespace
