// The radio setting commands: the three switches, the test working mode and
// the default frequencies; the port following the radio's serial rate; and
// how a procedure meets closing the port.
#include "radio_session.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace
{

// What one switch sends, how long it waits and what it logs. A row serves two tests: the
// acknowledged one reads success and portBaudAfter, the unanswered one reads failure, and
// PressSwitch checks the request, the timer and the counters for both.
struct SwitchCase {
    const char* name;
    int selector;
    // Zero-based entry in the selector. Channel requests carry index + 1, but the radio baud codes
    // do not follow the index: 0, 1 and 2 send 01, 00 and 05.
    int index;
    int button;
    const char* request;
    int bytes;
    // The timer that ends the reply window, armed by the press; no two rows share one.
    unsigned timer;
    int windowMs;
    const char* success;
    const char* failure;
    const char* portBaudAfter; // 1002 after success ("": unchanged, 9600 as opened)
    int radioBaudAfterSend;    // 1030's index right after the press (2 before, unless it is the switch's own)
};
// googletest finds PrintTo through the namespace of the parameter's type; without it a failing
// case would be shown as the raw bytes of the struct.
void PrintTo(const SwitchCase& c, std::ostream* os)
{
    *os << c.name;
}

// A request ends in the sum from the length byte on: 06 + 07 + 03 gives 00 10 for channel 3, and
// 04 + 20 + 05 + 80 gives 00 A9 for 19200 on the air. Channel 6 has a window constant of its own.
// The air baud rows expect the radio baud selector at 0, because their press moves it from the
// preset 2 to 9600, while a channel switch leaves it at 2.
const SwitchCase kSwitches[] = {
    {"RadioBaud9600", IDC_RADIO_BAUD, 0, IDC_SWITCH_RADIO_BAUD, "55 AA 03 28 01 00 2C", 7, 17, kReplyWindow,
     "波特率切换成功，切换为9600\r\n", "波特率切换失败\r\n", "9600", 0},
    {"RadioBaud19200", IDC_RADIO_BAUD, 1, IDC_SWITCH_RADIO_BAUD, "55 AA 03 28 00 00 2B", 7, 18, kReplyWindow,
     "波特率切换成功，切换为19200\r\n", "波特率切换失败\r\n", "19200", 1},
    {"RadioBaud38400", IDC_RADIO_BAUD, 2, IDC_SWITCH_RADIO_BAUD, "55 AA 03 28 05 00 30", 7, 19, kReplyWindow,
     "波特率切换成功，切换为38400\r\n", "波特率切换失败\r\n", "38400", 2},
    {"Channel1", IDC_CHANNEL, 0, IDC_SWITCH_CHANNEL, "55 AA 06 07 01 00 00 00 00 0E", 10, 20, kReplyWindow,
     "1通道切换成功\r\n", "1通道切换失败\r\n", "", 2},
    {"Channel2", IDC_CHANNEL, 1, IDC_SWITCH_CHANNEL, "55 AA 06 07 02 00 00 00 00 0F", 10, 21, kReplyWindow,
     "2通道切换成功\r\n", "2通道切换失败\r\n", "", 2},
    {"Channel3", IDC_CHANNEL, 2, IDC_SWITCH_CHANNEL, "55 AA 06 07 03 00 00 00 00 10", 10, 22, kReplyWindow,
     "3通道切换成功\r\n", "3通道切换失败\r\n", "", 2},
    {"Channel4", IDC_CHANNEL, 3, IDC_SWITCH_CHANNEL, "55 AA 06 07 04 00 00 00 00 11", 10, 23, kReplyWindow,
     "4通道切换成功\r\n", "4通道切换失败\r\n", "", 2},
    {"Channel5", IDC_CHANNEL, 4, IDC_SWITCH_CHANNEL, "55 AA 06 07 05 00 00 00 00 12", 10, 24, kReplyWindow,
     "5通道切换成功\r\n", "5通道切换失败\r\n", "", 2},
    {"Channel6", IDC_CHANNEL, 5, IDC_SWITCH_CHANNEL, "55 AA 06 07 06 00 00 00 00 13", 10, 25, kChannel6Window,
     "6通道切换成功\r\n", "6通道切换失败\r\n", "", 2},
    {"Channel7", IDC_CHANNEL, 6, IDC_SWITCH_CHANNEL, "55 AA 06 07 07 00 00 00 00 14", 10, 26, kReplyWindow,
     "7通道切换成功\r\n", "7通道切换失败\r\n", "", 2},
    {"Channel8", IDC_CHANNEL, 7, IDC_SWITCH_CHANNEL, "55 AA 06 07 08 00 00 00 00 15", 10, 27, kReplyWindow,
     "8通道切换成功\r\n", "8通道切换失败\r\n", "", 2},
    {"AirBaud9600", IDC_AIR_BAUD, 0, IDC_SWITCH_AIR_BAUD, "55 AA 04 20 05 20 00 49", 8, 38, kReplyWindow,
     "空中波特率切换成功\r\n", "空中波特率切换失败\r\n", "", 0},
    {"AirBaud19200", IDC_AIR_BAUD, 1, IDC_SWITCH_AIR_BAUD, "55 AA 04 20 05 80 00 A9", 8, 39, kReplyWindow,
     "空中波特率切换成功\r\n", "空中波特率切换失败\r\n", "", 0},
};

class Switch : public RadioSession, public ::testing::WithParamInterface<SwitchCase>
{
  protected:
    // Press the switch with its entry selected; the request goes out and is
    // counted at once, and nothing is judged before the window has passed.
    void PressSwitch(const SwitchCase& c)
    {
        if (c.selector != IDC_RADIO_BAUD) host.Select(IDC_RADIO_BAUD, 2); // shows a change to 9600
        host.Select(c.selector, c.index);
        Press(c.button);
        EXPECT_EQ(h.dlg.m_bRadioBusy, 1);
        const std::vector<RadioSession::Sent> sent = SentSince(pressedAt);
        // This keeps sent[0] from being read in an empty list. A failed ASSERT leaves PressSwitch
        // only; the calling test still goes on to its own checks.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(HexText(sent[0].bytes), c.request);
        EXPECT_EQ(Label(IDC_TX_FRAMES), "1");
        EXPECT_EQ(Label(IDC_TX_BYTES), std::to_string(c.bytes));
        EXPECT_EQ(host.TimerDue(c.timer), pressedAt + c.windowMs);
        EXPECT_EQ(host.GetCurSel(IDC_RADIO_BAUD), c.radioBaudAfterSend);
        // In the last millisecond of the window the log must still be empty; the next one brings
        // the verdict and releases the busy flag.
        host.AdvanceTo(pressedAt + c.windowMs - 1);
        EXPECT_EQ(View(), "");
        host.AdvanceTo(pressedAt + c.windowMs);
        EXPECT_EQ(h.dlg.m_bRadioBusy, 0);
    }
};

TEST_P(Switch, AnAcknowledgedSwitchLogsItsSuccess)
{
    const SwitchCase& c = GetParam();
    StartWith();
    OpenAndLink();
    PressSwitch(c);
    EXPECT_EQ(View(), c.success);
    EXPECT_EQ(host.SelectedUtf8(IDC_BAUD), *c.portBaudAfter ? c.portBaudAfter : "9600");
    // The port follows the radio's serial rate; the other switches leave it.
    EXPECT_EQ(wire->ProgramSpeed(), *c.portBaudAfter ? std::stoi(c.portBaudAfter) : 9600);
}

TEST_P(Switch, AnUnansweredSwitchLogsItsFailureAndChangesNoSelector)
{
    const SwitchCase& c = GetParam();
    StartWith();
    OpenAndLink();
    radio->model.Faults().silent = true;
    PressSwitch(c);
    EXPECT_EQ(View(), c.failure);
    EXPECT_EQ(host.SelectedUtf8(IDC_BAUD), "9600");
    // Without an acknowledgement the port has to stay at the rate the radio was linked at.
    EXPECT_EQ(wire->ProgramSpeed(), 9600);
    // The selector keeps the user's choice although the radio did not confirm it; a failure does
    // not put the former entry back.
    EXPECT_EQ(host.GetCurSel(c.selector), c.index);
}

INSTANTIATE_TEST_SUITE_P(Commands, Switch, ::testing::ValuesIn(kSwitches),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) {
                             // googletest makes this part of the test's name, so the names in the
                             // table must be unique and free of spaces and punctuation.
                             return std::string(info.param.name);
                         });

using SettingsTest = RadioSession;

TEST_F(SettingsTest, ASwitchWithNoEntrySelectedSendsNothing)
{
    StartWith();
    OpenAndLink();
    for (int button : {IDC_SWITCH_RADIO_BAUD, IDC_SWITCH_CHANNEL, IDC_SWITCH_AIR_BAUD}) {
        // A leftover in the receive buffer shows how far the handler gets: with the port open it
        // empties the buffer even though no entry is selected, while with the port closed the text
        // stays.
        h.dlg.m_strRx = "41 ";
        host.Click(button);
        EXPECT_EQ(h.dlg.m_strRx.bytes(), "") << button;
        EXPECT_EQ(h.dlg.m_bRadioBusy, 0) << button;
    }
    for (unsigned id = 17; id <= 42; ++id)
        EXPECT_FALSE(host.TimerArmed(id)) << id;
    host.Advance(1000);
    // The argument of SentSince only shifts the reported times. Which frames are listed depends on
    // the mark that OpenAndLink set after linking.
    EXPECT_TRUE(SentSince(0).empty());
    EXPECT_EQ(Label(IDC_TX_FRAMES), "0");
    EXPECT_EQ(View(), "");
}

TEST_F(SettingsTest, TestModeSwapsTheButtonsAtThePressAndTimesOutTwiceOnASilentRadio)
{
    StartWith();
    OpenAndLink();
    radio->model.Faults().silent = true;
    // Index 1 is 19200, so the move to 9600 at the press can be seen.
    host.Select(IDC_RADIO_BAUD, 1);

    Press(IDC_START_TEST);
    EXPECT_FALSE(host.IsWindowVisible(IDC_START_TEST));
    EXPECT_FALSE(host.IsWindowEnabled(IDC_START_TEST));
    // Stop test is shown at once and usable once the start has ended.
    EXPECT_TRUE(host.IsWindowVisible(IDC_STOP_TEST));
    EXPECT_FALSE(host.IsWindowEnabled(IDC_STOP_TEST));
    EXPECT_EQ(host.SelectedUtf8(IDC_RADIO_BAUD), "9600");

    // A timeout in the first step does not end the procedure. The second request goes out at this
    // same moment, kReplyWindow after the press, and the flag stays up for one more window.
    host.AdvanceTo(pressedAt + kReplyWindow);
    EXPECT_EQ(View(), "超时错误\r\n");
    EXPECT_EQ(h.dlg.m_bRadioBusy, 1);
    host.AdvanceTo(pressedAt + 2 * kReplyWindow);
    EXPECT_EQ(View(), "超时错误\r\n超时错误\r\n");
    EXPECT_EQ(h.dlg.m_bRadioBusy, 0);
    const std::vector<RadioSession::Sent> sent = SentSince(pressedAt);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(HexText(sent[0].bytes), "55 AA 04 20 08 00 00 2C");
    EXPECT_EQ(sent[1].at, kReplyWindow);
    EXPECT_EQ(HexText(sent[1].bytes), "55 AA 04 20 08 01 00 2D");
    EXPECT_EQ(Label(IDC_TX_FRAMES), "2");
    EXPECT_EQ(Label(IDC_TX_BYTES), "16");
    EXPECT_TRUE(host.IsWindowVisible(IDC_STOP_TEST));
    // The stop button becomes usable although both steps timed out, so a silent radio does not
    // leave the user without a way back.
    EXPECT_TRUE(host.IsWindowEnabled(IDC_STOP_TEST));

    // The radio answers again; stopping swaps the buttons back.
    radio->model.Faults().silent = false;
    host.Select(IDC_RADIO_BAUD, 2);
    Press(IDC_STOP_TEST);
    EXPECT_TRUE(host.IsWindowVisible(IDC_START_TEST));
    EXPECT_FALSE(host.IsWindowEnabled(IDC_START_TEST));
    EXPECT_FALSE(host.IsWindowVisible(IDC_STOP_TEST));
    EXPECT_FALSE(host.IsWindowEnabled(IDC_STOP_TEST));
    EXPECT_EQ(host.SelectedUtf8(IDC_RADIO_BAUD), "9600");
    EXPECT_EQ(Label(IDC_TX_FRAMES), "3");
    // Two start requests of 8 bytes and one stop request of 7 make 23; nothing clears the counters
    // between the two procedures.
    EXPECT_EQ(Label(IDC_TX_BYTES), "23");
    host.AdvanceTo(pressedAt + kReplyWindow);
    EXPECT_EQ(View(), "停止测试工作模式\r\n超时错误\r\n超时错误\r\n");
    EXPECT_EQ(radio->model.State().testMode, TestMode::Off);
    EXPECT_TRUE(host.IsWindowEnabled(IDC_START_TEST));
}

TEST_F(SettingsTest, AnAnsweringRadioEntersTestModeInTwoSteps)
{
    StartWith();
    OpenAndLink();
    Press(IDC_START_TEST);
    host.AdvanceTo(pressedAt + 2 * kReplyWindow);
    // Both steps log the same text, so a single line here would mean that only one of them was
    // acknowledged.
    EXPECT_EQ(View(), "启动测试工作模式\r\n启动测试工作模式\r\n");
    EXPECT_EQ(radio->model.State().testMode, TestMode::On);
    EXPECT_EQ(h.dlg.m_bRadioBusy, 0);
}

TEST_F(SettingsTest, DefaultsFillTheBoxesEvenWithThePortClosed)
{
    StartWith();
    // Taken before the click, to show that the defaults go into the boxes and change neither this
    // programmed value nor the file.
    const Text freqBefore = h.dlg.m_strFreq[0];
    const std::optional<std::string> fileBefore = h.ReadFrequencyFile();
    host.Click(IDC_DEFAULTS);
    const char* expected[] = {"463.1250", "464.1250", "465.1250", "466.1250",
                              "463.6250", "464.6250", "465.6250", "466.6250"};
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(host.TextUtf8(IDC_FREQ1 + k - 1), expected[k - 1]) << k;
    EXPECT_TRUE(host.Boxes().empty());
    EXPECT_EQ(h.dlg.m_strFreq[0], freqBefore);
    EXPECT_EQ(h.ReadFrequencyFile(), fileBefore);
}

TEST_F(SettingsTest, RadioButtonsWithThePortClosedAskForItToBeOpened)
{
    StartWith();
    OpenAndLink();
    host.Click(IDC_OPEN_CLOSE); // closing leaves the air-baud switch enabled
    host.Settle();
    ASSERT_FALSE(h.dlg.m_comPort.HasPort());
    // With a valid entry selected, the message can only come from the closed port, not from a
    // missing selection.
    host.Select(IDC_AIR_BAUD, 0);
    h.dlg.m_strRx = "41 ";
    host.Click(IDC_SWITCH_AIR_BAUD);
    ASSERT_EQ(host.Boxes().size(), 1u);
    EXPECT_EQ(host.Boxes()[0].TextUtf8(), "请先打开串口");
    // Unlike a switch with no entry selected, a closed port leaves the receive buffer alone, so
    // the port has to be checked before the buffer is emptied.
    EXPECT_EQ(h.dlg.m_strRx.bytes(), "41 ");

    // The others are disabled by then; their handlers check all the same.
    for (int id : {IDC_READ, IDC_SWITCH_RADIO_BAUD, IDC_SWITCH_CHANNEL, IDC_START_TEST, IDC_STOP_TEST})
        h.dlg.OnCommand(id);
    const std::vector<VirtualHost::Box> boxes = host.Boxes();
    // One box from the click above and five from the direct OnCommand calls.
    ASSERT_EQ(boxes.size(), 6u);
    for (const VirtualHost::Box& b : boxes)
        EXPECT_EQ(b.TextUtf8(), "请先打开串口");
    for (unsigned id = kFirstTimer; id <= kLastTimer; ++id)
        EXPECT_FALSE(host.TimerArmed(id)) << id;
    EXPECT_EQ(h.dlg.m_bRadioBusy, 0);
    EXPECT_EQ(h.dlg.m_strRx.bytes(), "41 ");
}

// Closing the port in the middle of a procedure stops it where it is.
struct CloseCase {
    const char* name;
    int button;
    int selector; // selected before the press (0: none needed)
    // Virtual milliseconds from the press to the click that closes the port. For the read, 1100
    // falls between its third request at 1050 and its fourth at 1550.
    int closeAfterMs;
};
void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << c.name;
}

class CloseMidway : public RadioSession, public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(CloseMidway, NoFurtherLogLineAndTheFlagIsClear)
{
    const CloseCase& c = GetParam();
    StartWith();
    OpenAndLink();
    // The boxes are filled in every case, so that the Program row has eight values to work with.
    for (int k = 1; k <= 8; ++k)
        host.Type(IDC_FREQ1 + k - 1, "463.125");
    if (c.selector != 0) host.Select(c.selector, 1);
    Press(c.button);
    host.AdvanceTo(pressedAt + c.closeAfterMs);
    const std::string viewAtClose = View();
    host.Click(IDC_OPEN_CLOSE);
    // The clock has not been advanced since the click: closing clears the flag itself and does not
    // leave that to a timer.
    EXPECT_EQ(h.dlg.m_bRadioBusy, 0);
    const size_t sentAtClose = SentSince(0).size();

    host.Advance(6000);
    EXPECT_EQ(View(), viewAtClose);
    EXPECT_EQ(SentSince(0).size(), sentAtClose);
    EXPECT_EQ(h.dlg.m_bRadioBusy, 0);
    for (unsigned id = kFirstTimer; id <= kLastTimer; ++id)
        EXPECT_FALSE(host.TimerArmed(id)) << id;
}

INSTANTIATE_TEST_SUITE_P(Procedures, CloseMidway,
                         ::testing::Values(CloseCase{"Read", IDC_READ, 0, 1100},
                                           CloseCase{"Program", IDC_SET, 0, 2100},
                                           CloseCase{"ChannelSwitch", IDC_SWITCH_CHANNEL, IDC_CHANNEL, 100},
                                           CloseCase{"StartTest", IDC_START_TEST, 0, 700}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) {
                             return std::string(info.param.name);
                         });

// The radio listens at its new rate once it has acknowledged, and the port
// follows it there: the next read needs no reopen by the user.
TEST_F(SettingsTest, AfterASerialRateSwitchThePortFollowsAndTheNextReadSucceeds)
{
    StartWith();
    OpenAndLink();
    host.Select(IDC_RADIO_BAUD, 2);
    Press(IDC_SWITCH_RADIO_BAUD);
    host.AdvanceTo(pressedAt + kReplyWindow);
    EXPECT_EQ(View(), "波特率切换成功，切换为38400\r\n");
    EXPECT_EQ(radio->model.SerialBaud(), 38400);
    // Both ends must agree on the rate, because bytes sent at another speed reach the radio
    // garbled and the read below would get no answers.
    EXPECT_EQ(wire->ProgramSpeed(), 38400);
    EXPECT_EQ(h.dlg.m_nBaud, 38400);
    EXPECT_EQ(host.SelectedUtf8(IDC_BAUD), "38400");
    EXPECT_TRUE(host.Boxes().empty());

    // The view and the trace start afresh, so the checks below see the read alone and count four
    // requests, not five with the switch.
    host.Click(IDC_CLEAR_RX);
    MarkTraffic();
    Press(IDC_READ);
    host.AdvanceTo(pressedAt + kReadDuration);
    // The log lines of a step that went wrong contain one of these two words, the timeout text
    // included, so both are searched for.
    EXPECT_EQ(View().find("失败"), std::string::npos) << View();
    EXPECT_EQ(View().find("错误"), std::string::npos) << View();
    EXPECT_EQ(View().rfind("空中波特率为9600\r\n1通道频率：463.1250\r\n", 0), 0u) << View();
    const std::vector<RadioSession::Sent> sent = SentSince(pressedAt);
    EXPECT_EQ(sent.size(), 4u);
    for (const RadioSession::Sent& s : sent)
        EXPECT_EQ(s.speed, 38400);
}

// A port that cannot be opened again at the new rate is closed as the
// open/close button closes it, so one click opens it again.
TEST_F(SettingsTest, APortThatCannotFollowTheNewRateIsClosed)
{
    StartWith();
    OpenAndLink();
    // Replaced only after OpenAndLink, which needs an opener that works; from here on, opening the
    // port yields no line.
    h.dlg.m_comPort.SetLineOpener([](int) -> std::unique_ptr<SerialLine> { return nullptr; });
    host.Select(IDC_RADIO_BAUD, 1);
    Press(IDC_SWITCH_RADIO_BAUD);
    host.AdvanceTo(pressedAt + kReplyWindow);

    // The success is logged all the same: the radio has acknowledged the new rate, and it is the
    // port that could not follow.
    EXPECT_EQ(View(), "波特率切换成功，切换为19200\r\n");
    ASSERT_EQ(BoxCount(), 1);
    EXPECT_EQ(host.Boxes()[0].TextUtf8(), "此串口不可用");
    EXPECT_FALSE(h.dlg.m_comPort.HasPort());
    EXPECT_EQ(host.TextUtf8(IDC_OPEN_CLOSE), "打开串口");
    EXPECT_EQ(h.dlg.m_bPortOpen, 0);
    EXPECT_TRUE(host.IsWindowEnabled(IDC_BAUD));
    // The selector shows the new rate although the port is closed, so opening it again starts at
    // the speed the radio now listens at.
    EXPECT_EQ(host.SelectedUtf8(IDC_BAUD), "19200");
    for (unsigned id = kFirstTimer; id <= kLastTimer; ++id)
        EXPECT_FALSE(host.TimerArmed(id)) << id;
}

} // namespace
