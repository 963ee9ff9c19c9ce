// One radio procedure at a time: while one runs, the buttons that start
// another are disabled, a click that still arrives does nothing, and when it
// ends the buttons are as the procedure leaves them.
#include "radio_session.h"

#include <ostream>
#include <string>
#include <vector>

namespace
{

const int kRadioButtons[] = {
    IDC_READ,       IDC_SET,      IDC_SWITCH_RADIO_BAUD, IDC_SWITCH_CHANNEL, IDC_SWITCH_AIR_BAUD,
    IDC_START_TEST, IDC_STOP_TEST};

struct LockCase {
    const char* name;
    int button;
    int endsAfterMs;    // the procedure's last step, after the press
    size_t frames;      // what the procedure itself sends
    bool testRunsAfter; // the test buttons are swapped at its end
};
void PrintTo(const LockCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProcedureLock : public RadioSession, public ::testing::WithParamInterface<LockCase>
{
  protected:
    // Every radio button gets a click, as one queued before it was disabled.
    void ClickAllRadioButtons()
    {
        for (int id : kRadioButtons)
            h.dlg.OnCommand(id);
        host.Settle();
    }
};

TEST_P(ProcedureLock, OtherProceduresWaitUntilItEnds)
{
    const LockCase& c = GetParam();
    StartWith();
    OpenAndLink();
    // Every switch has an entry and the boxes valid values, so a click that
    // were taken would send.
    host.Click(IDC_DEFAULTS);
    host.Select(IDC_RADIO_BAUD, 0);
    host.Select(IDC_CHANNEL, 1);
    host.Select(IDC_AIR_BAUD, 0);

    Press(c.button);
    for (int64_t t = 0; t < c.endsAfterMs; t += 100) {
        host.AdvanceTo(pressedAt + t);
        for (int id : kRadioButtons)
            EXPECT_FALSE(host.IsWindowEnabled(id)) << id << " at " << t;
        const std::string rx = h.dlg.m_strRx.bytes();
        const size_t sent = SentSince(pressedAt).size();
        ClickAllRadioButtons();
        EXPECT_EQ(SentSince(pressedAt).size(), sent) << t;
        EXPECT_EQ(h.dlg.m_strRx.bytes(), rx) << t;
    }
    host.AdvanceTo(pressedAt + c.endsAfterMs);

    EXPECT_EQ(h.dlg.m_bRadioBusy, 0);
    EXPECT_TRUE(host.Boxes().empty());
    EXPECT_EQ(SentSince(pressedAt).size(), c.frames);
    EXPECT_EQ(View().find("失败"), std::string::npos) << View();
    EXPECT_EQ(View().find("错误"), std::string::npos) << View();
    for (int id : {IDC_READ, IDC_SET, IDC_SWITCH_RADIO_BAUD, IDC_SWITCH_CHANNEL, IDC_SWITCH_AIR_BAUD})
        EXPECT_TRUE(host.IsWindowEnabled(id)) << id;
    EXPECT_EQ(host.IsWindowEnabled(IDC_START_TEST), !c.testRunsAfter);
    EXPECT_EQ(host.IsWindowEnabled(IDC_STOP_TEST), c.testRunsAfter);
    EXPECT_EQ(host.IsWindowVisible(IDC_STOP_TEST), c.testRunsAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Procedures, ProcedureLock,
    ::testing::Values(LockCase{"Read", IDC_READ, kReadDuration, 4, false},
                      LockCase{"Program", IDC_SET, kProgramDuration, 10, false},
                      LockCase{"RadioBaud", IDC_SWITCH_RADIO_BAUD, kReplyWindow, 1, false},
                      LockCase{"Channel", IDC_SWITCH_CHANNEL, kReplyWindow, 1, false},
                      LockCase{"AirBaud", IDC_SWITCH_AIR_BAUD, kReplyWindow, 1, false},
                      LockCase{"StartTest", IDC_START_TEST, 2 * kReplyWindow, 2, true}),
    [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

using LockTest = RadioSession;

// 读取, then 设置 and 启动测试 within half a second: only the read runs, and
// its log is the one a read alone gives.
TEST_F(LockTest, ReadThenSetThenStartTestDoNotInterleave)
{
    StartWith();
    OpenAndLink();
    Press(IDC_READ);
    host.AdvanceTo(pressedAt + kReplyWindow / 2);
    EXPECT_FALSE(host.TryClick(IDC_SET));
    host.AdvanceTo(pressedAt + kReplyWindow);
    EXPECT_FALSE(host.TryClick(IDC_START_TEST));
    host.AdvanceTo(pressedAt + kReadDuration);

    std::string block;
    const char* const factory[8] = {"463.1250", "464.1250", "465.1250", "466.1250",
                                    "463.6250", "464.6250", "465.6250", "466.6250"};
    for (int k = 1; k <= 8; ++k)
        block += std::to_string(k) + "通道频率：" + factory[k - 1] + "\r\n";
    EXPECT_EQ(View(), "空中波特率为9600\r\n" + block + "当前通道：1通道\r\n电台连通\r\n");
    EXPECT_EQ(SentSince(pressedAt).size(), 4u);
    EXPECT_EQ(radio->model.State().testMode, TestMode::Off);
    // Now the set button starts its own procedure.
    EXPECT_TRUE(host.TryClick(IDC_SET));
}

// Closing in the middle ends the procedure: the buttons are as closing leaves
// them (the air-baud switch enabled), and the next link brings back the rest.
TEST_F(LockTest, ClosingMidwayLeavesTheClosedStateAndTheNextLinkRestoresTheButtons)
{
    StartWith();
    OpenAndLink();
    Press(IDC_SET);
    host.AdvanceTo(pressedAt + ProgramStepAt(30));
    host.Click(IDC_OPEN_CLOSE);

    for (int id :
         {IDC_READ, IDC_SET, IDC_SWITCH_RADIO_BAUD, IDC_SWITCH_CHANNEL, IDC_START_TEST, IDC_STOP_TEST})
        EXPECT_FALSE(host.IsWindowEnabled(id)) << id;
    EXPECT_TRUE(host.IsWindowEnabled(IDC_SWITCH_AIR_BAUD));
    EXPECT_TRUE(host.IsWindowVisible(IDC_START_TEST));
    EXPECT_FALSE(host.IsWindowVisible(IDC_STOP_TEST));

    // Link establishment is a procedure too: the air-baud switch waits for it.
    ClickOpen();
    host.AdvanceTo(openedAt + kLinkStartDelay);
    EXPECT_FALSE(host.IsWindowEnabled(IDC_SWITCH_AIR_BAUD));
    host.Select(IDC_AIR_BAUD, 1);
    h.dlg.OnCommand(IDC_SWITCH_AIR_BAUD);
    EXPECT_FALSE(host.TimerArmed(39));
    host.AdvanceTo(openedAt + kLinkUpMs);
    EXPECT_EQ(View().rfind("电台连通\r\n波特率为：9600\r\n", 0), 0u) << View();
    for (int id :
         {IDC_READ, IDC_SET, IDC_SWITCH_RADIO_BAUD, IDC_SWITCH_CHANNEL, IDC_SWITCH_AIR_BAUD, IDC_START_TEST})
        EXPECT_TRUE(host.IsWindowEnabled(id)) << id;
    EXPECT_EQ(radio->model.State().airBaudCode, kAirBaud9600);
}

// A link that fails, and a reopen that fails, end link establishment as well.
TEST_F(LockTest, AFailedLinkAndAFailedReopenReleaseTheButtons)
{
    StartWith();
    OpenAndLink();
    host.Click(IDC_OPEN_CLOSE); // the air-baud switch stays enabled
    radio->model.Faults().silent = true;

    ClickOpen();
    host.Advance(kLinkGivesUpAt);
    ASSERT_EQ(View().rfind("电台连接失败\r\n", 0), 0u) << View();
    EXPECT_FALSE(host.IsWindowEnabled(IDC_SWITCH_AIR_BAUD)); // as a failed link leaves it
    EXPECT_TRUE(host.IsWindowEnabled(IDC_AUTO_SEND));

    // Closed and opened again; the reopen at 9600 then fails.
    host.Click(IDC_OPEN_CLOSE);
    host.EnableWindow(IDC_SWITCH_AIR_BAUD, true);
    auto opens = std::make_shared<int>(0);
    std::shared_ptr<MemoryWire> line = wire;
    h.dlg.m_comPort.SetLineOpener([opens, line](int) -> std::unique_ptr<SerialLine> {
        return ++*opens <= 1 ? line->OpenProgramEnd() : nullptr;
    });
    ClickOpen();
    host.AdvanceTo(openedAt + kLinkStartDelay);
    ASSERT_EQ(BoxCount(), 1);
    EXPECT_TRUE(host.IsWindowEnabled(IDC_SWITCH_AIR_BAUD));
    host.Select(IDC_AIR_BAUD, 0);
    host.Click(IDC_SWITCH_AIR_BAUD);
    ASSERT_EQ(BoxCount(), 2);
    EXPECT_EQ(host.Boxes()[1].TextUtf8(), "请先打开串口");
}

} // namespace
