// Programming the eight channel frequencies with the set button "设置":
// validation, the saved texts, one frame per channel 500 ms apart, and the
// read-back of what the radio then holds.
#include "radio_session.h"

#include "radio/frames.h"

#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using Boxes = std::array<const char*, 8>;

// Valid texts for channels 1 to 8, in order. Tests copy them and change single boxes, so a
// rejection can only come from the changed ones.
const Boxes kDefaults = {"463.1250", "464.1250", "465.1250", "466.1250",
                         "463.6250", "464.6250", "465.6250", "466.6250"};

std::string RangeMessage(int k)
{
    return std::to_string(k) + "通道频率输入错误，频率范围：450MHz—470MHz";
}

// The helpers count channels from 1 and rely on the eight frequency boxes having consecutive ids
// from IDC_FREQ1.
class ProgramTest : public RadioSession
{
  protected:
    void TypeBoxes(const Boxes& boxes)
    {
        for (int k = 1; k <= 8; ++k)
            host.Type(IDC_FREQ1 + k - 1, boxes[static_cast<size_t>(k - 1)]);
    }
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> out;
        for (int k = 1; k <= 8; ++k)
            out.push_back(host.TextUtf8(IDC_FREQ1 + k - 1));
        return out;
    }
    // The lines programming alone adds to the view when all eight channels end the same way; a
    // mixed result cannot be expressed with it.
    static std::string ResultLines(bool acknowledged)
    {
        // Newest first: channel 8 (with its three leading line breaks) on top.
        std::string out;
        for (int k = 8; k >= 1; --k) {
            if (k == 8) out += "\r\n\r\n\r\n";
            out += std::to_string(k) + (acknowledged ? "通道频率设置成功\r\n" : "通道频率设置失败\r\n");
        }
        return out;
    }
};

TEST_F(ProgramTest, EightFramesFiveHundredMsApartThenTheReadBack)
{
    StartWith();
    OpenAndLink();
    Boxes boxes = kDefaults;
    // 463.13 lies off the radio's grid and must go out as 463.125, while 470 is the upper bound
    // and must be accepted unchanged.
    boxes[0] = "463.13";
    boxes[7] = "470";
    TypeBoxes(boxes);

    Press(IDC_SET);
    EXPECT_FALSE(host.IsWindowEnabled(IDC_SET));
    EXPECT_EQ(h.dlg.m_bRadioBusy, 1);
    host.AdvanceTo(pressedAt + kFirstStepDelay);
    EXPECT_DOUBLE_EQ(h.dlg.m_dFreq[0], 463.125); // snapped when its frame is built
    // The button comes back when the read-back has ended.
    host.AdvanceTo(pressedAt + kProgramDuration - 1);
    // Checked one millisecond before the end and again at the end, so a button released too early
    // or too late fails.
    EXPECT_FALSE(host.IsWindowEnabled(IDC_SET));
    EXPECT_EQ(h.dlg.m_bRadioBusy, 1);
    host.AdvanceTo(pressedAt + kProgramDuration);
    EXPECT_TRUE(host.IsWindowEnabled(IDC_SET));
    EXPECT_EQ(h.dlg.m_bRadioBusy, 0);
    EXPECT_EQ(host.FiredTimers().back().id, 43u);
    EXPECT_EQ(host.FiredTimers().back().at, pressedAt + kProgramDuration);

    const std::vector<RadioSession::Sent> sent = SentSince(pressedAt);
    // Eight channel frames, then the two requests of the read-back.
    ASSERT_EQ(sent.size(), 10u);
    for (int k = 1; k <= 8; ++k) {
        const RadioSession::Sent& s = sent[static_cast<size_t>(k - 1)];
        // Times in the list count from the press, as ProgramStepAt does, so the two compare
        // directly.
        EXPECT_EQ(s.at, ProgramStepAt(kProgramSteps[k - 1].timer)) << k;
        ASSERT_EQ(s.bytes.size(), 11u) << k;
        // Byte 5 carries the channel number, which shows that the frames go out in channel order.
        EXPECT_EQ(s.bytes[5], k);
    }
    EXPECT_EQ(HexText(sent[0].bytes), "55 AA 07 20 04 01 41 A6 1A 01 2D");
    EXPECT_EQ(HexText(sent[7].bytes), "55 AA 07 20 04 08 64 08 40 00 DF");
    EXPECT_EQ(sent[8].at, ProgramStepAt(37));
    EXPECT_EQ(HexText(sent[8].bytes), "55 AA 03 21 01 00 25");
    EXPECT_EQ(sent[9].at, ProgramStepAt(kReadBackTimer));
    EXPECT_EQ(HexText(sent[9].bytes), "55 AA 03 23 00 00 26");
    EXPECT_EQ(Label(IDC_TX_FRAMES), "10");
    // 88 bytes for the channels and 14 for the read-back give 102, so the counters cover this
    // press alone.
    EXPECT_EQ(Label(IDC_TX_BYTES), std::to_string(8 * 11 + 7 + 7));

    // The radio holds the snapped values, and the read-back shows them.
    EXPECT_DOUBLE_EQ(radio->model.FrequencyMhz(1), 463.125);
    EXPECT_DOUBLE_EQ(radio->model.FrequencyMhz(8), 470.0);
    const std::vector<std::string> readBack = {"463.1250", "464.1250", "465.1250", "466.1250",
                                               "463.6250", "464.6250", "465.6250", "470.0000"};
    // The boxes now show the radio's values with four decimals: the typed 463.13 has become
    // 463.1250 and 470 has become 470.0000.
    EXPECT_EQ(BoxTexts(), readBack);
    std::string block;
    for (int k = 1; k <= 8; ++k)
        block += std::to_string(k) + "通道频率：" + readBack[static_cast<size_t>(k - 1)] + "\r\n";
    // The view puts the newest line on top, so the air baud, asked for last, comes first and the
    // programming results come last.
    EXPECT_EQ(View(), "空中波特率为9600\r\n" + block + ResultLines(true));

    // The file keeps the texts as they were typed, not the snapped values.
    EXPECT_EQ(h.ReadFrequencyFile().value_or("<none>"),
              "463.13\r\n464.1250\r\n465.1250\r\n466.1250\r\n463.6250\r\n464.6250\r\n465.6250\r\n470\r\n");
}

// Missing replies neither stop the sequence nor shorten it: all ten frames go out and the button
// returns at the same moment as with an answering radio.
TEST_F(ProgramTest, ASilentRadioFailsEveryChannelAndTheReadBackButTheTextsAreSaved)
{
    StartWith();
    OpenAndLink();
    radio->model.Faults().silent = true;
    Boxes boxes = kDefaults;
    boxes[2] = "465.13";
    TypeBoxes(boxes);

    Press(IDC_SET);
    host.AdvanceTo(pressedAt + kProgramDuration - 1);
    EXPECT_FALSE(host.IsWindowEnabled(IDC_SET));
    host.AdvanceTo(pressedAt + kProgramDuration);
    EXPECT_TRUE(host.IsWindowEnabled(IDC_SET));
    // Newest first again: the timeout belongs to the air-baud request, the line below it to the
    // frequency read.
    EXPECT_EQ(View(), "超时错误\r\n读取频率失败\r\n" + ResultLines(false));
    EXPECT_EQ(h.dlg.m_bRadioBusy, 0);
    EXPECT_EQ(SentSince(pressedAt).size(), 10u);
    // The boxes keep what was typed; so does the file.
    EXPECT_EQ(host.TextUtf8(IDC_FREQ1 + 2), "465.13");
    EXPECT_EQ(
        h.ReadFrequencyFile().value_or("<none>"),
        "463.1250\r\n464.1250\r\n465.13\r\n466.1250\r\n463.6250\r\n464.6250\r\n465.6250\r\n466.6250\r\n");
}

// One set of typed texts and what a press makes of it. firstFrame is read only when rejected is 0,
// so rejected cases leave it null.
struct InputCase {
    const char* name;
    Boxes boxes;
    int rejected;           // the channel whose message shows; 0: accepted
    const char* firstFrame; // for an accepted press: channel 1's frame
};
void PrintTo(const InputCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProgramInput : public ProgramTest, public ::testing::WithParamInterface<InputCase>
{
};

TEST_P(ProgramInput, ValidationStopsAtTheFirstChannelOutOfRange)
{
    const InputCase& c = GetParam();
    // Unlike any text the cases type, so a write to the file shows up as a change.
    const std::string seeded = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n";
    h.SeedFrequencyFile(seeded);
    StartWith();
    OpenAndLink();
    TypeBoxes(c.boxes);
    // Stands for bytes already received; a rejected press must leave them in place.
    h.dlg.m_strRx = "41 ";

    Press(IDC_SET);
    // Long enough for an accepted press to send all ten frames, and for a rejected one to show any
    // step it had wrongly started.
    host.Advance(6000);
    const std::vector<VirtualHost::Box> shown = host.Boxes();
    if (c.rejected == 0) {
        EXPECT_TRUE(shown.empty());
        const std::vector<RadioSession::Sent> sent = SentSince(pressedAt);
        ASSERT_EQ(sent.size(), 10u);
        EXPECT_EQ(HexText(sent[0].bytes), c.firstFrame);
        // A missing file falls back to the seeded text and so fails this check, just as an
        // unchanged file does.
        EXPECT_NE(h.ReadFrequencyFile().value_or(seeded), seeded);
        return;
    }
    // One box even when several channels are bad: with 480 in box 3 and 12 in box 6, only channel
    // 3 is reported.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].TextUtf8(), RangeMessage(c.rejected));
    for (int k = 1; k <= 8; ++k) {
        const std::string typed = c.boxes[static_cast<size_t>(k - 1)];
        // Only the reported box is emptied. In that same case box 6 keeps its 12, although it is
        // out of range too.
        EXPECT_EQ(host.TextUtf8(IDC_FREQ1 + k - 1), k == c.rejected ? "" : typed) << k;
        // Every box was taken and converted, also those after the bad one.
        EXPECT_EQ(h.dlg.m_strFreq[k - 1].bytes(), typed) << k;
    }
    EXPECT_TRUE(host.IsWindowEnabled(IDC_SET));
    EXPECT_TRUE(SentSince(pressedAt).empty());
    // No programming step may be left waiting, or frames would go out after the rejection.
    for (unsigned id : {28u, 29u, 30u, 31u, 32u, 33u, 34u, 36u, 37u})
        EXPECT_FALSE(host.TimerArmed(id));
    EXPECT_EQ(h.dlg.m_bRadioBusy, 0);
    EXPECT_EQ(h.dlg.m_strRx.bytes(), "41 ");
    EXPECT_EQ(h.ReadFrequencyFile().value_or("<none>"), seeded);
    EXPECT_EQ(View(), "");
}

// The default texts with some channels replaced, numbered from 1: {8, "470"} changes b[7]. The
// channel is not range-checked, and the last entry wins if one is repeated.
Boxes With(std::initializer_list<std::pair<int, const char*>> changes)
{
    Boxes b = kDefaults;
    for (const auto& [k, text] : changes)
        b[static_cast<size_t>(k - 1)] = text;
    return b;
}

// Both bounds are accepted, and a number is read past a leading space and up to trailing letters.
// 463.1249 snaps to a lower grid value than 463.125, hence its different frame. Text without a
// number gets the same range message as a frequency outside the limits.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ProgramInput,
    ::testing::Values(
        InputCase{"Bounds450And470", With({{1, "450"}, {8, "470"}}), 0, "55 AA 07 20 04 01 00 02 00 00 2E"},
        InputCase{"LeadingSpace", With({{1, " 463.125"}}), 0, "55 AA 07 20 04 01 41 A6 1A 01 2D"},
        InputCase{"TrailingLetters", With({{1, "463.125MHz"}}), 0, "55 AA 07 20 04 01 41 A6 1A 01 2D"},
        InputCase{"SnapsDown", With({{1, "463.1249"}}), 0, "55 AA 07 20 04 01 41 86 18 01 0B"},
        InputCase{"JustBelow450", With({{2, "449.9999"}}), 2, nullptr},
        InputCase{"JustAbove470", With({{7, "470.0001"}}), 7, nullptr},
        InputCase{"EmptyBox", With({{4, ""}}), 4, nullptr},
        InputCase{"OnlyLetters", With({{5, "abc"}}), 5, nullptr},
        InputCase{"Boxes3And6", With({{3, "480"}, {6, "12"}}), 3, nullptr}),
    [](const ::testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

} // namespace
