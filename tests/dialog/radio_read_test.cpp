// Reading the radio's settings with the read button "读取": probe, current
// channel, eight frequencies, air baud rate, each logged at the top of the view.
#include "radio_session.h"

#include "radio/frames.h"

#include <ostream>
#include <string>
#include <vector>

namespace
{

// The radio's frequency answer for these eight frequencies, as bytes.
ByteList FrequencyAnswer(const std::vector<double>& mhz)
{
    // 0x1B is 27, the bytes that follow the command byte 0x21: the 01, eight fields of three bytes
    // and two checksum bytes, which makes a frame of 31. The length is fixed here, so `mhz` has to
    // hold exactly eight values.
    ByteList frame = {0x55, 0xAB, 0x1B, 0x21, 0x01};
    for (double f : mhz) {
        const FrequencyField field = EncodeFrequencyField(f).field;
        frame.insert(frame.end(), field.bytes.begin(), field.bytes.end());
    }
    // The sum starts at the length byte, leaving out 55 AB, and is appended high byte first. The
    // shorter channel answer follows the same rule: 03 + 24 + 03 gives 00 2A.
    unsigned sum = 0;
    for (size_t i = 2; i < frame.size(); ++i)
        sum += frame[i];
    frame.push_back(static_cast<uint8_t>(sum >> 8));
    frame.push_back(static_cast<uint8_t>(sum & 0xFF));
    return frame;
}

const std::vector<double> kFactory = {463.125, 464.125, 465.125, 466.125, 463.625, 464.625, 465.625, 466.625};
// Channel 3 at 490 MHz, a value no radio of this band holds.
const std::vector<double> kOutOfBand = {463.125, 464.125, 490.0, 466.125, 463.625, 464.625, 465.625, 466.625};

// Channel 1 stands first although the view puts newer entries on top: the eight lines are inserted
// together, so their order among themselves is kept.
std::string FrequencyBlock(const std::vector<std::string>& texts)
{
    std::string block;
    for (size_t i = 0; i < texts.size(); ++i)
        block += std::to_string(i + 1) + "通道频率：" + texts[i] + "\r\n";
    return block;
}

const std::vector<std::string> kFactoryTexts = {"463.1250", "464.1250", "465.1250", "466.1250",
                                                "463.6250", "464.6250", "465.6250", "466.6250"};

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

using ReadTest = RadioSession;

TEST_F(ReadTest, ACompleteReadFillsTheSelectorsAndBoxesAndLogsNewestFirst)
{
    RadioState state;
    state.channel = 3;
    state.airBaudCode = kAirBaud19200;
    StartWith(RadioModel(state));
    radio->model.SetFrequencyMhz(8, 469.975); // the last field, N = 1598
    OpenAndLink();
    const std::string fileBefore = h.ReadFrequencyFile().value_or("<none>");
    double dFreqBefore[8];
    for (int i = 0; i < 8; ++i)
        dFreqBefore[i] = h.dlg.m_dFreq[i];

    const int insertionsBefore = host.InsertionCount(IDC_RX_VIEW);
    Press(IDC_READ);
    EXPECT_EQ(h.dlg.m_bRadioBusy, 1);
    // One millisecond before the end the flag must still be up, which pins its release to exactly
    // kReadDuration.
    host.AdvanceTo(pressedAt + kReadDuration - 1);
    EXPECT_EQ(h.dlg.m_bRadioBusy, 1);
    host.AdvanceTo(pressedAt + kReadDuration);
    EXPECT_EQ(h.dlg.m_bRadioBusy, 0);

    std::vector<std::string> texts = kFactoryTexts;
    texts[7] = "469.9750";
    // The steps finish in the order connection, channel, frequencies, air baud rate, and a new
    // entry goes on top, so the expected text runs backwards.
    EXPECT_EQ(View(), "空中波特率为19200\r\n" + FrequencyBlock(texts) + "当前通道：3通道\r\n电台连通\r\n");
    EXPECT_EQ(host.InsertionCount(IDC_RX_VIEW) - insertionsBefore, 4); // the eight lines go in as one block
    EXPECT_EQ(host.SelectedUtf8(IDC_CHANNEL), "3通道");
    EXPECT_EQ(host.SelectedUtf8(IDC_AIR_BAUD), "19200");
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(host.TextUtf8(IDC_FREQ1 + k - 1), texts[k - 1]) << k;

    const std::vector<RadioSession::Sent> sent = SentSince(pressedAt);
    ASSERT_EQ(sent.size(), 4u);
    // The first request leaves 50 ms after the press and the others follow at steps of 500 ms.
    // Their last two bytes are the sum from the length byte on: 04 + 27 gives 00 2B for the probe.
    const std::vector<std::pair<int64_t, std::string>> expected = {{50, "55 AA 04 27 00 00 00 2B"},
                                                                   {550, "55 AA 03 24 00 00 27"},
                                                                   {1050, "55 AA 03 21 01 00 25"},
                                                                   {1550, "55 AA 03 23 00 00 26"}};
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].at, expected[i].first) << i;
        EXPECT_EQ(HexText(sent[i].bytes), expected[i].second) << i;
    }
    // OpenAndLink cleared the counters, so they show this read alone: 8 + 7 + 7 + 7 = 29 bytes.
    EXPECT_EQ(Label(IDC_TX_FRAMES), "4");
    EXPECT_EQ(Label(IDC_TX_BYTES), "29");

    // Reading leaves the programmed values, the file and the radio-baud selector alone.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(h.dlg.m_dFreq[i], dFreqBefore[i]) << i;
    EXPECT_EQ(h.ReadFrequencyFile().value_or("<none>"), fileBefore);
    EXPECT_EQ(host.GetCurSel(IDC_RADIO_BAUD), -1);
}

TEST_F(ReadTest, ASilentRadioFailsEveryReadOnItsOwn)
{
    StartWith();
    OpenAndLink();
    // Both selectors get an entry beforehand, so that a failed step which moved or cleared one
    // would show.
    host.Select(IDC_CHANNEL, 4);
    host.Select(IDC_AIR_BAUD, 1);
    radio->model.Faults().silent = true;

    Press(IDC_READ);
    host.AdvanceTo(pressedAt + kReadDuration);
    // A failed step does not end the read: the next request still goes out and logs its own line.
    // The air baud step, on top, reports the timeout text instead of naming itself.
    EXPECT_EQ(View(), "超时错误\r\n读取频率失败\r\n读取通道失败\r\n电台连接失败\r\n");
    EXPECT_EQ(SentSince(pressedAt).size(), 4u);
    EXPECT_EQ(host.GetCurSel(IDC_CHANNEL), 4);
    EXPECT_EQ(host.GetCurSel(IDC_AIR_BAUD), 1);
    EXPECT_EQ(h.dlg.m_bRadioBusy, 0);
}

// The channel reply window holds exactly these bytes (the radio itself keeps
// quiet about the channel).
struct ChannelCase {
    const char* name;
    const char* window; // hex bytes written in the window
    const char* logged; // the channel step's line
    int selection;      // the channel selector afterwards (4: as it was)
};
void PrintTo(const ChannelCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadChannel : public RadioSession, public ::testing::WithParamInterface<ChannelCase>
{
};

TEST_P(ReadChannel, TheWindowDecidesTheChannelLineAndTheSelection)
{
    const ChannelCase& c = GetParam();
    StartWith();
    OpenAndLink();
    // 0x24 is the command byte of the channel request, 55 AA 03 24 00 00 27; the model still
    // answers the other three steps.
    radio->model.Faults().noAckFor = 0x24;
    host.Select(IDC_CHANNEL, 4);

    Press(IDC_READ);
    // Scheduled before the clock moves, the bytes arrive half a reply window ahead of the moment
    // the channel step is judged.
    PeerWritesAt(pressedAt + InWindowBefore(ReadStepAt(15)), HexBytes(c.window));
    host.AdvanceTo(pressedAt + kReadDuration);
    EXPECT_TRUE(EndsWith(View(), std::string(c.logged) + "电台连通\r\n")) << View();
    EXPECT_EQ(host.GetCurSel(IDC_CHANNEL), c.selection);
    // The later reads go on whatever the channel step found.
    EXPECT_EQ(View().rfind("空中波特率为9600\r\n" + FrequencyBlock(kFactoryTexts), 0), 0u) << View();
}

// A whole frame is logged with the channel it carries: 03 selects index 2, while 00, 09 and 0A
// match no entry and leave the selector at -1. With a stray byte in front the outcome depends on
// its value: 48, 50 and 56 still give channel 3, but 47, 57 and A0 give the error line and keep
// index 4. WrongChecksum ends in 2B where 03 + 24 + 03 is 2A, and that is logged as a failed read,
// not as an error.
INSTANTIATE_TEST_SUITE_P(
    Windows, ReadChannel,
    ::testing::Values(ChannelCase{"Channel3", "55 AB 03 24 03 00 2A", "当前通道：3通道\r\n", 2},
                      ChannelCase{"StrayByte50First", "50 55 AB 03 24 03 00 2A", "当前通道：3通道\r\n", 2},
                      ChannelCase{"StrayByteA0First", "A0 55 AB 03 24 03 00 2A", "读取通道错误\r\n", 4},
                      ChannelCase{"StrayByte48First", "48 55 AB 03 24 03 00 2A", "当前通道：3通道\r\n", 2},
                      ChannelCase{"StrayByte47First", "47 55 AB 03 24 03 00 2A", "读取通道错误\r\n", 4},
                      ChannelCase{"StrayByte56First", "56 55 AB 03 24 03 00 2A", "当前通道：3通道\r\n", 2},
                      ChannelCase{"StrayByte57First", "57 55 AB 03 24 03 00 2A", "读取通道错误\r\n", 4},
                      ChannelCase{"Digit0", "55 AB 03 24 00 00 27", "当前通道：0通道\r\n", -1},
                      ChannelCase{"Digit9", "55 AB 03 24 09 00 30", "当前通道：9通道\r\n", -1},
                      ChannelCase{"HexLetter", "55 AB 03 24 0A 00 31", "当前通道：A通道\r\n", -1},
                      ChannelCase{"WrongChecksum", "55 AB 03 24 03 00 2B", "读取通道失败\r\n", 4},
                      ChannelCase{"Nothing", "", "读取通道失败\r\n", 4}),
    [](const ::testing::TestParamInfo<ChannelCase>& info) { return std::string(info.param.name); });

struct FrequencyCase {
    const char* name;
    ByteList window;
    const char* failure; // nullptr: decoded
};
void PrintTo(const FrequencyCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadFrequencies : public RadioSession, public ::testing::WithParamInterface<FrequencyCase>
{
};

TEST_P(ReadFrequencies, OnlyAWholeAnswerInTheBandIsDecoded)
{
    const FrequencyCase& c = GetParam();
    StartWith();
    OpenAndLink();
    // 0x21 is the command byte of the frequency request, so the window holds the bytes of the case
    // and no answer from the model.
    radio->model.Faults().noAckFor = 0x21;
    // "450" differs from the texts in kFactoryTexts, so a box left alone can be told from a filled
    // one.
    for (int k = 1; k <= 8; ++k)
        host.Type(IDC_FREQ1 + k - 1, "450");

    Press(IDC_READ);
    PeerWritesAt(pressedAt + InWindowBefore(ReadStepAt(kReadBackTimer)), c.window);
    host.AdvanceTo(pressedAt + kReadDuration);
    if (c.failure == nullptr) {
        EXPECT_EQ(View(),
                  "空中波特率为9600\r\n" + FrequencyBlock(kFactoryTexts) + "当前通道：1通道\r\n电台连通\r\n");
        for (int k = 1; k <= 8; ++k)
            EXPECT_EQ(host.TextUtf8(IDC_FREQ1 + k - 1), kFactoryTexts[k - 1]);
    } else {
        EXPECT_EQ(View(),
                  "空中波特率为9600\r\n" + std::string(c.failure) + "当前通道：1通道\r\n电台连通\r\n");
        // A refused answer fills no box at all, not even those of the seven channels that were
        // inside the band in OutsideTheBand.
        for (int k = 1; k <= 8; ++k)
            EXPECT_EQ(host.TextUtf8(IDC_FREQ1 + k - 1), "450");
    }
}

ByteList Prefix(const ByteList& bytes, size_t n)
{
    return ByteList(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

// The header no longer starts the window. Put before an answer cut to 27 bytes, the two extra
// bytes make 29 again, or 29 * 3 - 1 = 86 characters, the length of the plain cut, although the
// last field has lost two of its three bytes.
ByteList WithNoise(ByteList bytes)
{
    bytes.insert(bytes.begin(), {0x12, 0x34});
    return bytes;
}

// One byte changed on the way; the checksum no longer fits.
ByteList Corrupted(ByteList bytes, size_t at, uint8_t value)
{
    // `at` counts from the first header byte and must lie inside the frame; 5 is the first byte of
    // channel 1's field. The caller's bytes stay as they were, since the parameter is a copy.
    bytes[at] = value;
    return bytes;
}

// Each byte takes three characters, the last one's space trimmed: 28 bytes
// are 83 characters, 29 bytes 86 (and still hold all eight N values).
INSTANTIATE_TEST_SUITE_P(
    Windows, ReadFrequencies,
    ::testing::Values(
        FrequencyCase{"WholeAnswer", FrequencyAnswer(kFactory), nullptr},
        FrequencyCase{"AfterOtherBytes", WithNoise(FrequencyAnswer(kFactory)), nullptr},
        // All eight N values, but no checksum: no answer.
        FrequencyCase{"Cut86Characters", Prefix(FrequencyAnswer(kFactory), 29), "读取频率失败\r\n"},
        FrequencyCase{"Cut83Characters", Prefix(FrequencyAnswer(kFactory), 28), "读取频率失败\r\n"},
        FrequencyCase{"CutWithStrayBytesTo86", WithNoise(Prefix(FrequencyAnswer(kFactory), 27)),
                      "读取频率失败\r\n"},
        // 41 A6 1A (463.125) arriving as 42 A6 1A would read 463.3250.
        FrequencyCase{"CorruptedDigit", Corrupted(FrequencyAnswer(kFactory), 5, 0x42), "读取频率失败\r\n"},
        // A whole answer with its checksum, but channel 3 at 490 MHz.
        FrequencyCase{"OutsideTheBand", FrequencyAnswer(kOutOfBand), "读取频率错误\r\n"},
        FrequencyCase{"Nothing", {}, "读取频率失败\r\n"}),
    [](const ::testing::TestParamInfo<FrequencyCase>& info) { return std::string(info.param.name); });

struct AirBaudCase {
    const char* name;
    uint8_t code;
    const char* logged;
    int selection; // 1: as it was (set before the read)
};
void PrintTo(const AirBaudCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadAirBaud : public RadioSession, public ::testing::WithParamInterface<AirBaudCase>
{
};

TEST_P(ReadAirBaud, TheCodeSelectsTheEntryOrTimesOut)
{
    const AirBaudCase& c = GetParam();
    RadioState state;
    state.airBaudCode = c.code;
    StartWith(RadioModel(state));
    OpenAndLink();
    host.Select(IDC_AIR_BAUD, 1);

    Press(IDC_READ);
    host.AdvanceTo(pressedAt + kReadDuration);
    // With position 0, rfind can match only at the very start, so 0 means a prefix. The air baud
    // step runs last, which puts its line at the top.
    EXPECT_EQ(View().rfind(c.logged, 0), 0u) << View();
    EXPECT_EQ(host.GetCurSel(IDC_AIR_BAUD), c.selection);
}

// 0x40 belongs to neither entry, so it is logged as a timeout and the preset index 1 stays. Code80
// expects index 1 too; its logged line tells the two apart.
INSTANTIATE_TEST_SUITE_P(Codes, ReadAirBaud,
                         ::testing::Values(AirBaudCase{"Code20", 0x20, "空中波特率为9600\r\n", 0},
                                           AirBaudCase{"Code80", 0x80, "空中波特率为19200\r\n", 1},
                                           AirBaudCase{"Code40", 0x40, "超时错误\r\n", 1}),
                         [](const ::testing::TestParamInfo<AirBaudCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
