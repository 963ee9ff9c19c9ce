// Link establishment as a user meets it: the open button is clicked and the
// dialog scans 9600, 19200 and 38400 for the radio, then checks the link.
#include "radio_session.h"

#include "serial/com_port.h"

#include <ostream>
#include <string>
#include <vector>

namespace
{

// Runs the dialog against a modelled radio on a virtual clock and checks what is sent, logged and
// enabled, to the millisecond. A click on the open button starts a scan that probes each rate in
// turn; the rate that answers, or the last one once the scans are used up, then gets the link
// check. The cases cover a radio found at once, at each rate or only in the second scan, one that
// never answers, and a port that fails to reopen. Times count from the click, held in openedAt.
const std::string kProbe = "55 AA 04 27 00 00 00 2B";
const std::string kFixedFrame = "24 35 CA 01 00 01 DB";
const std::string kLinkCheck = "55 AA 03 33 00 00 36";

// Enabled only by a link check that succeeds; after a failed one they stay disabled, while the
// terminal boxes below become usable either way.
constexpr int kRadioButtons[] = {IDC_READ, IDC_SET, IDC_SWITCH_RADIO_BAUD, IDC_SWITCH_CHANNEL,
                                 IDC_SWITCH_AIR_BAUD};
constexpr int kTerminalBoxes[] = {IDC_TEXT_DISPLAY, IDC_FRAME_BREAK, IDC_TEXT_SEND, IDC_AUTO_SEND};

using LinkTest = RadioSession;

TEST_F(LinkTest, RadioAt9600IsFoundByTheFirstProbeAndTheLinkComesUp)
{
    StartWith(RadioAt(9600));
    ClickOpen(1); // the user opens at 19200; the scan starts at 9600 regardless

    // Stopping one millisecond early and then on the mark pins the exact moment: the probe goes
    // out at 100 and is judged at 600, when its reply window ends.
    host.AdvanceTo(openedAt + kFoundAt9600Ms - 1);
    EXPECT_EQ(View(), "");
    host.AdvanceTo(openedAt + kFoundAt9600Ms);
    EXPECT_EQ(View(), "波特率为：9600\r\n");
    EXPECT_EQ(host.SelectedUtf8(IDC_BAUD), "9600");
    EXPECT_EQ(host.TimerDue(kLinkCheckTimer), openedAt + kFoundAt9600Ms + kLinkNextStepDelay);
    EXPECT_EQ(h.dlg.m_nRetries, 3);
    // Finding the rate does not end the procedure: the busy flag holds until the link check has
    // succeeded too.
    EXPECT_EQ(h.dlg.m_bRadioBusy, 1);

    host.AdvanceTo(openedAt + kLinkUpMs - 1);
    EXPECT_FALSE(host.IsWindowEnabled(IDC_READ));
    host.AdvanceTo(openedAt + kLinkUpMs);
    // The newest line stands on top, so the later message comes first in the expected text.
    EXPECT_EQ(View(), "电台连通\r\n波特率为：9600\r\n");
    EXPECT_EQ(h.dlg.m_bRadioBusy, 0);
    EXPECT_EQ(wire->ProgramSpeed(), 9600);

    // The probe, then the link check's fixed frame, probe and request.
    const std::vector<RadioSession::Sent> sent = SentSince(openedAt);
    ASSERT_EQ(sent.size(), 4u);
    // The check starts 100 ms after the rate is found at 600, and its three frames follow each
    // other at 500 ms.
    const std::vector<std::pair<int64_t, std::string>> expected = {
        {100, kProbe}, {700, kFixedFrame}, {1200, kProbe}, {1700, kLinkCheck}};
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].at, expected[i].first) << i;
        EXPECT_EQ(HexText(sent[i].bytes), expected[i].second) << i;
        EXPECT_EQ(sent[i].speed, 9600) << i;
    }
    EXPECT_EQ(Label(IDC_TX_FRAMES), "4");
    // Two probes of 8 bytes and two 7-byte frames: 8 + 7 + 8 + 7 = 30.
    EXPECT_EQ(Label(IDC_TX_BYTES), "30");

    for (int id : kRadioButtons)
        EXPECT_TRUE(host.IsWindowEnabled(id)) << id;
    for (int id : kTerminalBoxes)
        EXPECT_TRUE(host.IsWindowEnabled(id)) << id;
    EXPECT_TRUE(host.IsWindowVisible(IDC_START_TEST));
    EXPECT_TRUE(host.IsWindowEnabled(IDC_START_TEST));
    EXPECT_FALSE(host.IsWindowVisible(IDC_STOP_TEST));
    EXPECT_FALSE(host.IsWindowEnabled(IDC_STOP_TEST));
    // The replies were the procedure's: none of them reached the view as data.
    EXPECT_EQ(host.InsertionCount(IDC_RX_VIEW), 2);
}

struct FoundCase {
    const char* name;
    int radioBaud;
    bool variant21;
    const char* logged;
    const char* selected; // what selector 1002 then shows
    int64_t foundAt;      // ms after the click
};
// GoogleTest finds this by argument-dependent lookup; without it a case would be printed as raw
// bytes.
void PrintTo(const FoundCase& c, std::ostream* os)
{
    *os << c.name;
}

// RadioSession already brings the test base class, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class LinkFound : public RadioSession, public ::testing::WithParamInterface<FoundCase>
{
};

TEST_P(LinkFound, TheScanStopsAtTheRateThatAnswers)
{
    const FoundCase& c = GetParam();
    RadioModel model = RadioAt(c.radioBaud);
    // The fault has to be set before the model is moved into the session.
    model.Faults().probeVariant21 = c.variant21;
    StartWith(std::move(model));
    ClickOpen();

    host.AdvanceTo(openedAt + c.foundAt - 1);
    EXPECT_EQ(View(), "");
    host.AdvanceTo(openedAt + c.foundAt);
    EXPECT_EQ(View(), std::string(c.logged));
    EXPECT_EQ(host.SelectedUtf8(IDC_BAUD), c.selected);

    host.AdvanceTo(openedAt + c.foundAt + kLinkNextStepDelay + kLinkCheckDuration);
    EXPECT_EQ(View(), "电台连通\r\n" + std::string(c.logged));
    EXPECT_TRUE(host.IsWindowEnabled(IDC_READ));
    EXPECT_EQ(wire->ProgramSpeed(), c.radioBaud);
    EXPECT_EQ(h.dlg.m_nBaud, c.radioBaud);
}

// Each rate that stays silent costs one reply window. At 38400 the third probe goes out at 100 + 2
// * 500 = 1100 and is judged at 1600. The lambda makes the names part of the test names, so they
// must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Rates, LinkFound,
    ::testing::Values(FoundCase{"At9600", 9600, false, "波特率为：9600\r\n", "9600", LinkFoundAt(0)},
                      FoundCase{"At19200Only", 19200, false, "波特率为：19200\r\n", "19200", LinkFoundAt(1)},
                      FoundCase{"At38400", 38400, false, "波特率为：38400\r\n", "38400", LinkFoundAt(2)},
                      FoundCase{"ProbeVariant0E21", 9600, true, "波特率为：9600\r\n", "9600", 600}),
    [](const ::testing::TestParamInfo<FoundCase>& info) { return std::string(info.param.name); });

TEST_F(LinkTest, RadioAnsweringOnlyInTheSecondScanStillGetsThreeLinkAttempts)
{
    RadioModel model = SilentRadio();
    // 0x33 is the fourth byte of kLinkCheck; probes are still answered once the radio wakes, so
    // the rate is found but the link never comes up.
    model.Faults().noAckFor = 0x33; // the link check is never acknowledged
    StartWith(std::move(model));
    ClickOpen();
    // The radio wakes up after the first scan, before the second.
    const int64_t firstScanEnds = kLinkStartDelay + kScanDuration;
    // Halfway through the pause no probe is pending, so the first scan fails entirely and the
    // second finds the radio at its first rate. The model was moved away above, hence the access
    // through radio.
    host.At(openedAt + firstScanEnds + kNextScanDelay / 2, [this] { radio->model.Faults().silent = false; });
    const int64_t found = firstScanEnds + kNextScanDelay + kReplyWindow;

    host.AdvanceTo(openedAt + found);
    EXPECT_EQ(View(), "波特率为：9600\r\n");
    // The failed scan must not cost the link check an attempt.
    EXPECT_EQ(h.dlg.m_nRetries, 3);

    // Three attempts, each after its pause.
    const int64_t lastJudged = found + kLinkRetryBudget * (kLinkNextStepDelay + kLinkCheckDuration);
    host.AdvanceTo(openedAt + lastJudged - 1);
    EXPECT_EQ(View(), "波特率为：9600\r\n");
    host.AdvanceTo(openedAt + lastJudged);
    EXPECT_EQ(View(), "电台连接失败\r\n波特率为：9600\r\n");
    int linkChecks = 0;
    // Only this frame tells the attempts apart, as the probe is sent by the scans as well.
    for (const RadioSession::Sent& s : SentSince(openedAt))
        linkChecks += HexText(s.bytes) == kLinkCheck ? 1 : 0;
    EXPECT_EQ(linkChecks, 3);
    EXPECT_FALSE(host.IsWindowEnabled(IDC_READ));
}

TEST_F(LinkTest, NoRadioAtAllGivesUpAfterNineProbesAndThreeLinkAttempts)
{
    StartWith(SilentRadio());
    ClickOpen(1);
    // Read after the click, since opening the port itself changes these buttons; giving up must
    // then leave them alone.
    const bool startTestVisible = host.IsWindowVisible(IDC_START_TEST);
    const bool startTestEnabled = host.IsWindowEnabled(IDC_START_TEST);
    const bool stopTestVisible = host.IsWindowVisible(IDC_STOP_TEST);

    // Three scans, then three link attempts at 38400.
    host.AdvanceTo(openedAt + kLinkScanGivesUpAt - 1);
    EXPECT_EQ(View(), "");
    host.AdvanceTo(openedAt + kLinkScanGivesUpAt);
    EXPECT_EQ(View(), "检测波特率失败\r\n");
    EXPECT_EQ(h.dlg.m_nRetries, 3);
    host.AdvanceTo(openedAt + kLinkGivesUpAt - 1);
    EXPECT_EQ(View(), "检测波特率失败\r\n");
    host.AdvanceTo(openedAt + kLinkGivesUpAt);
    EXPECT_EQ(View(), "电台连接失败\r\n检测波特率失败\r\n");
    EXPECT_EQ(h.dlg.m_bRadioBusy, 0);

    // Each scan probes every rate of the table in its order; the attempts go
    // at the last rate.
    const size_t rates = kSerialRates.size();
    const size_t probes = kLinkRetryBudget * rates;
    const int lastRate = kSerialRates.back().baud;
    const std::vector<RadioSession::Sent> sent = SentSince(openedAt, 9600);
    // Nine probes, then three frames for each of three attempts: 18 in all.
    ASSERT_EQ(sent.size(), probes + 3 * kLinkRetryBudget);
    for (size_t scan = 0; scan < kLinkRetryBudget; ++scan) {
        const int64_t scanStart = kLinkStartDelay + static_cast<int64_t>(scan) * (kScanDuration + kNextScanDelay);
        for (size_t r = 0; r < rates; ++r) {
            // Probes lie scan by scan: the last rate of the second scan is sent[1 * 3 + 2], the
            // sixth frame.
            const RadioSession::Sent& s = sent[scan * rates + r];
            EXPECT_EQ(HexText(s.bytes), kProbe);
            EXPECT_EQ(s.speed, kSerialRates[r].baud);
            EXPECT_EQ(s.at, scanStart + kReplyWindow * static_cast<int64_t>(r));
        }
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Every attempt waits out its own pause after the one before it was judged.
        const int64_t start =
            kLinkScanGivesUpAt + kLinkNextStepDelay + (kLinkNextStepDelay + kLinkCheckDuration) * attempt;
        const std::string frames[] = {kFixedFrame, kProbe, kLinkCheck};
        for (int f = 0; f < 3; ++f) {
            const RadioSession::Sent& s = sent[probes + static_cast<size_t>(attempt * 3 + f)];
            EXPECT_EQ(HexText(s.bytes), frames[f]);
            EXPECT_EQ(s.speed, lastRate);
            EXPECT_EQ(s.at, start + kReplyWindow * f);
        }
    }
    EXPECT_EQ(Label(IDC_TX_FRAMES), std::to_string(probes + 9));
    // With three rates this is 9 * 8 + 3 * 22 = 138 bytes.
    EXPECT_EQ(Label(IDC_TX_BYTES), std::to_string(probes * 8 + 3 * (7 + 8 + 7)));

    // The port stays open at the last rate (38400) as a plain terminal; 1002
    // keeps the user's choice.
    EXPECT_TRUE(h.dlg.m_comPort.HasPort());
    EXPECT_EQ(wire->ProgramSpeed(), lastRate);
    // Only a rate that answered is written to the selector, so it differs here from the speed of
    // the line.
    EXPECT_EQ(host.SelectedUtf8(IDC_BAUD), "19200");
    for (int id : kRadioButtons)
        EXPECT_FALSE(host.IsWindowEnabled(id)) << id;
    for (int id : kTerminalBoxes)
        EXPECT_TRUE(host.IsWindowEnabled(id)) << id;
    EXPECT_EQ(host.IsWindowVisible(IDC_START_TEST), startTestVisible);
    EXPECT_EQ(host.IsWindowEnabled(IDC_START_TEST), startTestEnabled);
    EXPECT_EQ(host.IsWindowVisible(IDC_STOP_TEST), stopTestVisible);
    // A timer still armed would carry the procedure on after it has given up.
    for (unsigned id = 2; id <= 9; ++id)
        EXPECT_FALSE(host.TimerArmed(id)) << id;
}

TEST_F(LinkTest, AFailedReopenShowsTheBoxAndStopsTheChain)
{
    StartWith(SilentRadio());
    // The user's open and the reopen at 9600 succeed; the device then
    // refuses, as one taken by another program does.
    auto opens = std::make_shared<int>(0);
    std::shared_ptr<MemoryWire> line = wire;
    // The opener is stored as a copyable function, so the counter is shared and not held by value.
    // The third open, for 19200, gets nullptr, which stands for a refused device.
    h.dlg.m_comPort.SetLineOpener([opens, line](int) -> std::unique_ptr<SerialLine> {
        return ++*opens <= 2 ? line->OpenProgramEnd() : nullptr;
    });
    ClickOpen();

    host.AdvanceTo(openedAt + kFoundAt9600Ms);
    const std::vector<VirtualHost::Box> boxes = host.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].TextUtf8(), "检测波特率时，打开串口失败");
    // The reopen for the next rate happens at the very moment the silent 9600 probe is judged.
    EXPECT_EQ(boxes[0].at, openedAt + kFoundAt9600Ms);
    for (unsigned id = 2; id <= 9; ++id)
        EXPECT_FALSE(host.TimerArmed(id)) << id;
    EXPECT_FALSE(h.dlg.m_comPort.HasPort());
    // The failure does not reset the dialog: it stays busy and its button still offers to close,
    // though no port is held.
    EXPECT_EQ(h.dlg.m_bRadioBusy, 1);
    EXPECT_EQ(host.TextUtf8(IDC_OPEN_CLOSE), "关闭串口");

    host.Advance(5000);
    EXPECT_EQ(host.Boxes().size(), 1u);
    EXPECT_EQ(View(), "");
    EXPECT_EQ(SentSince(openedAt).size(), 1u); // the one probe at 9600

    // The user closes the port to start again.
    host.Click(IDC_OPEN_CLOSE);
    // The click takes the closing path even without a port, and that is what clears the busy flag.
    EXPECT_EQ(h.dlg.m_bRadioBusy, 0);
    EXPECT_EQ(host.TextUtf8(IDC_OPEN_CLOSE), "打开串口");
}

} // namespace
