// The radio model: the replies it gives to the catalogued requests, the state
// they change, how it takes frames apart from a noisy line, and its faults.
#include "memory_line.h"
#include "platform/serial_line.h"
#include "radio/frames.h"
#include "radio/serial_rates.h"
#include "radio_attach.h"
#include "radio_model.h"
#include "platform/hex_codec.h"
#include "virtual_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

Bytes B(std::string_view hex)
{
    Bytes out(64);
    out.resize(static_cast<size_t>(HexTextToBytes(Text(hex), out.data(), static_cast<int>(out.size()))));
    return out;
}

std::string Hex(const Bytes& bytes)
{
    std::string s;
    char buf[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, i == 0 ? "%02X" : " %02X", bytes[i]);
        s += buf;
    }
    return s;
}

// Everything the radio sends in answer to one chunk, joined, as hex text.
std::string Answer(RadioModel& radio, std::string_view request, int speed = 9600)
{
    Bytes all;
    for (const RadioModel::Reply& r : radio.Receive(B(request), speed))
        all.insert(all.end(), r.bytes.begin(), r.bytes.end());
    return Hex(all);
}

const std::string kAck = "55 AB 02 20 00 22";

TEST(RadioModel, AnswersEveryCataloguedRequestAsTheFrameRuleSays)
{
    RadioModel radio; // factory state: channel 1, air 9600
    const struct {
        std::string_view request;
        std::string reply;
    } cases[] = {
        {request::kProbe.text, "55 AB 04 27 0E 12 00 4B"},
        {request::kLinkCheck.text, kAck},
        {request::kReadChannel.text, "55 AB 03 24 01 00 28"},
        {request::kReadAirBaud.text, "55 AB 03 23 20 00 46"},
        {request::kReadFrequencies.text,
         "55 AB 1B 21 01 41 A6 1A 46 A6 6A 4B A6 BA 50 A7 0A 44 26 42 49 26 92 4E 26 E2 53 27 32 08 EF"},
        {request::kFixedFrame.text, ""}, // not a frame of its protocol
    };
    for (const auto& c : cases)
        EXPECT_EQ(Answer(radio, c.request), c.reply) << c.request;
}

TEST(RadioModel, FrequencyAnswerMatchesTheReadersPatternAndDecodes)
{
    RadioModel radio;
    const std::string text = Answer(radio, request::kReadFrequencies.text);
    ASSERT_EQ(text.size(), 92u); // 31 bytes, trimmed
    EXPECT_EQ(text.find(reply::kFrequencies.text), 0u);
    const double factory[8] = {463.125, 464.125, 465.125, 466.125, 463.625, 464.625, 465.625, 466.625};
    for (int i = 0; i < 8; ++i) {
        const size_t at = 15 + 9 * static_cast<size_t>(i);
        EXPECT_DOUBLE_EQ(DecodeFrequencyField(text[at], text[at + 1], text[at + 3]), factory[i]);
        EXPECT_DOUBLE_EQ(radio.FrequencyMhz(i + 1), factory[i]);
    }
}

TEST(RadioModel, SettingCommandsAreAcknowledgedAndChangeTheState)
{
    RadioModel radio;
    EXPECT_EQ(Answer(radio, request::kSwitchChannel[5].text), kAck);
    EXPECT_EQ(radio.Channel(), 6);
    EXPECT_EQ(Answer(radio, request::kReadChannel.text), "55 AB 03 24 06 00 2D");

    EXPECT_EQ(Answer(radio, request::kSetAirBaud[1].text), kAck);
    EXPECT_EQ(radio.State().airBaudCode, kAirBaud19200);
    EXPECT_EQ(Answer(radio, request::kReadAirBaud.text), "55 AB 03 23 80 00 A6");
    EXPECT_EQ(Answer(radio, request::kSetAirBaud[0].text), kAck);
    EXPECT_EQ(radio.State().airBaudCode, kAirBaud9600);

    EXPECT_EQ(Answer(radio, request::kStartTest1.text), kAck);
    EXPECT_EQ(radio.State().testMode, TestMode::FirstStep);
    EXPECT_EQ(Answer(radio, request::kStartTest2.text), kAck);
    EXPECT_EQ(radio.State().testMode, TestMode::On);
    EXPECT_EQ(Answer(radio, request::kStopTest.text), kAck);
    EXPECT_EQ(radio.State().testMode, TestMode::Off);
}

TEST(RadioModel, ProgrammedFrequenciesAreReadBackAsProgrammed)
{
    RadioModel radio;
    const double mhz[8] = {450.0, 451.025, 455.5, 460.0, 463.13, 466.625, 469.975, 470.0};
    for (int k = 1; k <= 8; ++k) {
        const FrequencyFrame f = BuildFrequencyFrame(k, mhz[k - 1]);
        const auto replies = radio.Receive(f.bytes.data(), f.bytes.size(), 9600);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(Hex(replies[0].bytes), kAck);
        EXPECT_EQ(radio.Field(k).bytes, EncodeFrequencyField(mhz[k - 1]).field.bytes);
    }
    const std::string text = Answer(radio, request::kReadFrequencies.text);
    EXPECT_EQ(text.substr(15, 8), "00 02 00");        // 450 MHz, channel 1
    EXPECT_EQ(text.substr(78, 8), "64 08 40");        // 470 MHz, channel 8
    EXPECT_DOUBLE_EQ(radio.FrequencyMhz(5), 463.125); // snapped by the sender
}

TEST(RadioModel, BaudChangeIsAcknowledgedAtTheOldRateThenTakesEffect)
{
    const struct {
        size_t index;
        int baud;
    } cases[] = {{1, 19200}, {2, 38400}, {0, 9600}};
    RadioModel radio;
    int old = 9600;
    for (const auto& c : cases) {
        const auto replies = radio.Receive(B(kSerialRates[c.index].switchRequest.text), old);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(Hex(replies[0].bytes), kAck);
        EXPECT_EQ(replies[0].speed, old);
        EXPECT_EQ(radio.SerialBaud(), c.baud);
        EXPECT_EQ(Answer(radio, request::kProbe.text, c.baud), "55 AB 04 27 0E 12 00 4B");
        old = c.baud;
    }
}

TEST(RadioModel, AnswersOnlyAtItsOwnSerialRate)
{
    RadioState state;
    state.serialBaud = 19200;
    RadioModel radio(state);
    EXPECT_EQ(Answer(radio, request::kProbe.text, 9600), "");
    EXPECT_EQ(Answer(radio, request::kProbe.text, 38400), "");
    EXPECT_EQ(Answer(radio, request::kProbe.text, 19200), "55 AB 04 27 0E 12 00 4B");
    // A frame begun at the right rate is broken by bytes at a wrong one.
    EXPECT_EQ(Answer(radio, "55 AA 04 27", 19200), "");
    EXPECT_EQ(Answer(radio, "00", 9600), "");
    EXPECT_EQ(Answer(radio, "00 00 2B", 19200), "");
    EXPECT_EQ(radio.Requests().size(), 1u);
}

TEST(RadioModel, ReassemblesFramesAcrossChunksAndSkipsGarbage)
{
    RadioModel radio;
    const Bytes probe = B(request::kProbe.text);
    std::vector<RadioModel::Reply> replies;
    for (uint8_t b : probe) {
        auto r = radio.Receive(&b, 1, 9600);
        replies.insert(replies.end(), r.begin(), r.end());
    }
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(Hex(replies[0].bytes), "55 AB 04 27 0E 12 00 4B");

    const struct {
        std::string_view chunk;
        std::string reply;
    } cases[] = {
        // The link check's fixed frame, then the probe in the same chunk.
        {"24 35 CA 01 00 01 DB 55 AA 04 27 00 00 00 2B", "55 AB 04 27 0E 12 00 4B"},
        // Stray header bytes and an impossible length before a good frame.
        {"55 55 AA FF 55 AA 03 33 00 00 36", kAck},
        // A bad checksum: ignored, and the good frame right after it is found.
        {"55 AA 03 24 00 00 28 55 AA 03 24 00 00 27", "55 AB 03 24 01 00 28"},
        // A frame cut short, then a whole one: the whole one is answered.
        {"55 AA 03 55 AA 03 33 00 00 36", kAck},
        // Two requests in one chunk: two replies in order.
        {"55 AA 03 33 00 00 36 55 AA 03 23 00 00 26", kAck + " 55 AB 03 23 20 00 46"},
        // Well-formed frames the radio does not know, or with values it has not got.
        {"55 AA 03 28 03 00 2E", ""},          // no such serial rate
        {"55 AA 06 07 09 00 00 00 00 16", ""}, // no channel 9
        {"55 AA 04 20 05 40 00 69", ""},       // no such air rate
        {"55 AA 03 99 00 00 9C", ""},          // no such command
        {"55 AB 02 20 00 22", ""},             // a reply is not a request
    };
    for (const auto& c : cases)
        EXPECT_EQ(Answer(radio, c.chunk), c.reply) << c.chunk;
    EXPECT_EQ(radio.SerialBaud(), 9600);
    EXPECT_EQ(radio.Channel(), 1);
}

TEST(RadioModel, AFrameLeftUnfinishedOnAnIdleLineIsForgotten)
{
    RadioModel radio;
    const Bytes head = B("55 AA 03 33");
    const Bytes rest = B("00 00 36");
    EXPECT_TRUE(radio.Receive(head, 9600, 1000).empty());
    EXPECT_EQ(radio.Receive(rest, 9600, 1000 + RadioModel::kFrameGapMs).size(), 1u); // still one frame
    EXPECT_TRUE(radio.Receive(head, 9600, 2000).empty());
    EXPECT_TRUE(radio.Receive(rest, 9600, 2001 + RadioModel::kFrameGapMs).empty()); // too late: garbage
    // A cut-off frame does not swallow the next request either.
    EXPECT_TRUE(radio.Receive(B("55 AA 07 20"), 9600, 3000).empty());
    EXPECT_EQ(radio.Receive(B(request::kLinkCheck.text), 9600, 3500).size(), 1u);
}

TEST(RadioModel, Faults)
{
    const Bytes probe = B(request::kProbe.text);
    {
        RadioModel radio;
        radio.Faults().silent = true;
        EXPECT_TRUE(radio.Receive(probe, 9600).empty());
        EXPECT_EQ(radio.Requests().size(), 1u); // heard, not answered
    }
    {
        RadioModel radio;
        radio.Faults().lateMs = 700;
        const auto r = radio.Receive(probe, 9600);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].delayMs, 700);
    }
    {
        RadioModel radio;
        radio.Faults().split = true;
        radio.Faults().splitGapMs = 40;
        radio.Faults().lateMs = 10;
        const auto r = radio.Receive(probe, 9600);
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(Hex(r[0].bytes), "55 AB 04 27");
        EXPECT_EQ(r[0].delayMs, 10);
        EXPECT_EQ(Hex(r[1].bytes), "0E 12 00 4B");
        EXPECT_EQ(r[1].delayMs, 50);
    }
    {
        RadioModel radio;
        radio.Faults().noise = {0x32, 0xA0};
        EXPECT_EQ(Answer(radio, request::kReadChannel.text), "32 A0 55 AB 03 24 01 00 28");
    }
    {
        RadioModel radio;
        radio.Faults().probeVariant21 = true;
        EXPECT_EQ(Answer(radio, request::kProbe.text), "55 AB 04 27 0E 21 00 5A");
    }
    {
        RadioModel radio;
        radio.Faults().noAckFor = 0x07;
        EXPECT_EQ(Answer(radio, request::kSwitchChannel[2].text), "");
        EXPECT_EQ(radio.Channel(), 3); // carried out, only the answer is lost
        EXPECT_EQ(Answer(radio, request::kLinkCheck.text), kAck);
    }
}

// The model on an in-memory wire in the virtual-clock host, driven from the
// program's end of the wire as the port engine drives it.
class AttachedRadioTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        radio = AttachRadio(host, wire);
        line = wire->OpenProgramEnd();
        ASSERT_NE(line, nullptr);
    }
    void SetSpeed(int baud)
    {
        LineState state;
        ASSERT_TRUE(line->GetState(state));
        state.baud = baud;
        ASSERT_TRUE(line->SetState(state));
    }
    void Send(std::string_view hex)
    {
        const Bytes b = B(hex);
        ASSERT_TRUE(line->Write(b.data(), b.size(), nullptr));
    }
    std::string Read()
    {
        Bytes got;
        int waiting = 0;
        while (line->BytesWaiting(waiting) && waiting > 0) {
            uint8_t b = 0;
            if (!line->ReadByte(b)) break;
            got.push_back(b);
        }
        return Hex(got);
    }

    VirtualHost host;
    std::shared_ptr<MemoryWire> wire = MemoryWire::Create();
    std::shared_ptr<AttachedRadio> radio;
    std::unique_ptr<SerialLine> line;
};

TEST_F(AttachedRadioTest, RepliesAtTheVirtualTimeTheyAreDue)
{
    host.Advance(1000);
    Send(request::kProbe.text);
    host.Settle();
    EXPECT_EQ(Read(), "55 AB 04 27 0E 12 00 4B"); // no delay: at the same virtual time
    ASSERT_EQ(radio->trace.size(), 2u);
    EXPECT_EQ(radio->trace[1].at, 1000);

    radio->model.Faults().lateMs = 300;
    Send(request::kLinkCheck.text);
    host.Advance(299);
    EXPECT_EQ(Read(), "");
    host.Advance(1);
    EXPECT_EQ(Read(), kAck);
}

TEST_F(AttachedRadioTest, FollowsTheProgramsLineSpeedAndItsOwnBaudChange)
{
    SetSpeed(19200);
    Send(request::kProbe.text); // garbled on the way: the radio is at 9600
    host.Settle();
    EXPECT_EQ(Read(), "");
    ASSERT_EQ(radio->Received().size(), 1u);
    EXPECT_EQ(radio->Received()[0][0], MemoryWire::Garble(0x55));

    SetSpeed(9600);
    Send(kSerialRates[1].switchRequest.text);
    host.Settle();
    EXPECT_EQ(Read(), kAck); // the ack still at 9600
    EXPECT_EQ(wire->PeerSpeed(), 19200);

    Send(request::kProbe.text); // the program still at 9600: no answer
    host.Settle();
    EXPECT_EQ(Read(), "");
    SetSpeed(19200);
    Send(request::kProbe.text);
    host.Settle();
    EXPECT_EQ(Read(), "55 AB 04 27 0E 12 00 4B");
}

TEST_F(AttachedRadioTest, DelayedAckOfABaudChangeStillGoesOutAtTheOldRate)
{
    radio->model.Faults().lateMs = 100;
    Send(kSerialRates[2].switchRequest.text);
    host.Advance(100);
    EXPECT_EQ(Read(), kAck);
    EXPECT_EQ(wire->PeerSpeed(), 38400);
}

} // namespace
