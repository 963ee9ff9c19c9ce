// Noise on the line ahead of each reply, carrying the start of a reply
// pattern: every value the dialog shows is the radio's own, or the step's
// failure line, never a value decoded from the noise.
#include "radio_session.h"

#include <ostream>
#include <string>
#include <vector>

namespace
{

// The radio: channel 3, air baud 19200 and channel 8 at 469.975 MHz, so no
// value is the factory default.
RadioModel NoisyRadio(const std::string& noise)
{
    RadioState state;
    state.channel = 3;
    state.airBaudCode = kAirBaud19200;
    RadioModel model(state);
    model.SetFrequencyMhz(8, 469.975);
    model.Faults().noise = HexBytes(noise);
    return model;
}

std::string FrequencyBlock(const std::vector<std::string>& texts)
{
    std::string block;
    for (size_t i = 0; i < texts.size(); ++i)
        block += std::to_string(i + 1) + "通道频率：" + texts[i] + "\r\n";
    return block;
}

const std::vector<std::string> kRadioTexts = {"463.1250", "464.1250", "465.1250", "466.1250",
                                              "463.6250", "464.6250", "465.6250", "469.9750"};

struct NoiseCase {
    const char* name;
    const char* noise;       // hex bytes sent before every reply
    const char* channelLine; // what the channel step logs
};
void PrintTo(const NoiseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadThroughNoise : public RadioSession, public ::testing::WithParamInterface<NoiseCase>
{
};

TEST_P(ReadThroughNoise, TheRadiosOwnValuesAreShown)
{
    const NoiseCase& c = GetParam();
    StartWith(NoisyRadio(c.noise));
    OpenAndLink();
    for (int k = 1; k <= 8; ++k)
        host.Type(IDC_FREQ1 + k - 1, "450");
    host.Select(IDC_CHANNEL, 7);

    Press(IDC_READ);
    host.AdvanceTo(pressedAt + kReadDuration);
    EXPECT_EQ(View(), "空中波特率为19200\r\n" + FrequencyBlock(kRadioTexts) + c.channelLine + "电台连通\r\n");
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(host.TextUtf8(IDC_FREQ1 + k - 1), kRadioTexts[static_cast<size_t>(k - 1)]) << k;
    EXPECT_EQ(host.SelectedUtf8(IDC_AIR_BAUD), "19200");
    EXPECT_EQ(host.GetCurSel(IDC_CHANNEL), std::string(c.channelLine) == "读取通道错误\r\n" ? 7 : 2);
}

// Each decoy is the start of one reply pattern with a wrong value after it.
// A window that does not begin with a number from 48 to 56 fails the channel
// step, as it always has: a failure line, not a wrong channel.
INSTANTIATE_TEST_SUITE_P(
    Noise, ReadThroughNoise,
    ::testing::Values(NoiseCase{"Clean", "", "当前通道：3通道\r\n"},
                      NoiseCase{"FrequencyPattern", "55 AB 1B 21 01", "当前通道：3通道\r\n"},
                      NoiseCase{"FrequencyPatternAndAField", "55 AB 1B 21 01 41 A6 1A",
                                "当前通道：3通道\r\n"},
                      NoiseCase{"ChannelPattern", "55 AB 03 24 05", "当前通道：3通道\r\n"},
                      NoiseCase{"AirBaud9600Pattern", "55 AB 03 23 20", "当前通道：3通道\r\n"},
                      NoiseCase{"EveryPattern", "55 AB 03 23 20 55 AB 03 24 07 55 AB 1B 21 01 00 00",
                                "当前通道：3通道\r\n"},
                      NoiseCase{"StrayBytesFirst", "12 34 55 AB 03 24 05", "读取通道错误\r\n"}),
    [](const ::testing::TestParamInfo<NoiseCase>& info) { return std::string(info.param.name); });

using NoiseTest = RadioSession;

// Programming's acknowledgements and its read-back through the same noise.
TEST_F(NoiseTest, ProgrammingReadsBackWhatTheRadioHolds)
{
    StartWith(NoisyRadio("55 AB 1B 21 01 55 AB 02 20 00"));
    OpenAndLink();
    const std::vector<std::string> typed = {"451.125", "452.25", "454.375", "456.5",
                                            "458.625", "461.75", "465.875", "469"};
    for (int k = 1; k <= 8; ++k)
        host.Type(IDC_FREQ1 + k - 1, typed[static_cast<size_t>(k - 1)].c_str());

    Press(IDC_SET);
    host.AdvanceTo(pressedAt + kProgramDuration);
    const std::vector<std::string> readBack = {"451.1250", "452.2500", "454.3750", "456.5000",
                                               "458.6250", "461.7500", "465.8750", "469.0000"};
    std::string acks = "\r\n\r\n\r\n";
    for (int k = 8; k >= 1; --k)
        acks += std::to_string(k) + "通道频率设置成功\r\n";
    EXPECT_EQ(View(), "空中波特率为19200\r\n" + FrequencyBlock(readBack) + acks);
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(host.TextUtf8(IDC_FREQ1 + k - 1), readBack[static_cast<size_t>(k - 1)]) << k;
}

} // namespace
