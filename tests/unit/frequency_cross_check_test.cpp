// The program's frequency code against the simulator's, which is written from
// the protocol on its own: neither is taken as the other's truth.
#include "channel_field.h"
#include "radio/frames.h"
#include "radio_model.h"
#include "platform/hex_codec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

constexpr int kBandSteps = 1600; // 450-470 MHz

// A frequency as a user types it into a channel box.
double Typed(double mhz)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", mhz);
    return std::strtod(text, nullptr);
}

std::string HexForm(const std::vector<uint8_t>& bytes)
{
    std::string text;
    char pair[4];
    for (const uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X ", b);
        text += pair;
    }
    return text;
}

std::vector<uint8_t> Bytes(std::string_view hex)
{
    std::vector<uint8_t> out(16);
    out.resize(static_cast<size_t>(HexTextToBytes(Text(hex), out.data(), static_cast<int>(out.size()))));
    return out;
}

// Every 12.5 kHz step of the band, typed, programmed into the radio with the
// program's frame and read back with the program's decoding: the program
// brings a step between two 25 kHz points down to the lower one, the radio
// takes the frame (its sum is right) and holds exactly that frequency.
TEST(FrequencyCrossCheck, EveryStepOfTheBandProgramsAndReadsBackAsTheProgramKeepsIt)
{
    const std::vector<uint8_t> readFrequencies = Bytes(request::kReadFrequencies.text);
    for (int n = 0; n <= kBandSteps; ++n) {
        SCOPED_TRACE("step " + std::to_string(n));
        const int onGrid = n - n % 2;
        const int channel = n % 8 + 1;
        const EncodedFrequency e = EncodeFrequencyField(Typed(MhzOfStep(n)));
        EXPECT_EQ(e.field.bytes, FieldOfStep(onGrid).bytes);
        EXPECT_DOUBLE_EQ(e.snappedMhz, MhzOfStep(onGrid));
        if (onGrid + 2 <= kBandSteps)
            EXPECT_EQ(EncodeFrequencyField(Typed(MhzOfStep(onGrid + 2) - 0.0001)).field.bytes,
                      FieldOfStep(onGrid).bytes)
                << "just below the next 25 kHz point";

        RadioModel radio;
        const FrequencyFrame frame = BuildFrequencyFrame(channel, Typed(MhzOfStep(n)));
        const auto acks = radio.Receive(frame.bytes.data(), frame.bytes.size(), 9600);
        ASSERT_EQ(acks.size(), 1u) << "the radio refused the frame";
        EXPECT_EQ(radio.Field(channel).bytes, FieldOfStep(onGrid).bytes);

        const auto answer = radio.Receive(readFrequencies, 9600);
        ASSERT_EQ(answer.size(), 1u);
        const std::string text = HexForm(answer[0].bytes);
        const size_t at = 15 + 9 * static_cast<size_t>(channel - 1);
        ASSERT_GE(text.size(), at + 4);
        EXPECT_DOUBLE_EQ(DecodeFrequencyField(text[at], text[at + 1], text[at + 3]), MhzOfStep(onGrid));
    }
}

// Beyond the band too, every step count the field's 12 bits of N can hold
// decodes as the radio means it.
TEST(FrequencyCrossCheck, EveryStepTheFieldCanHoldDecodesAlike)
{
    for (int n = 0; n <= 0xFFF; ++n) {
        const auto field = FieldOfStep(n);
        const std::string text = HexForm({field.bytes.begin(), field.bytes.end()});
        ASSERT_DOUBLE_EQ(DecodeFrequencyField(text[0], text[1], text[3]), MhzOfStep(n)) << "step " << n;
    }
}

} // namespace
