// The radio's frames: the frequency field and the programming frame with their
// worked examples, the decoding of a frequency answer, and the catalogue.
#include "platform/text.h"
#include "radio/frames.h"
#include "radio/serial_rates.h"
#include "platform/hex_codec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

// Writes bytes as the frames are written in the tables: two upper-case digits each, one space
// between, none at the ends. Byte n therefore starts at character 3n, which the decoder tests
// index by.
std::string Hex(const uint8_t* bytes, size_t count)
{
    std::string s;
    // Room for a space, two digits and the terminating NUL.
    char buf[4];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(buf, sizeof buf, i == 0 ? "%02X" : " %02X", bytes[i]);
        s += buf;
    }
    return s;
}

// Turns frame text into bytes through a 64-byte buffer, then cuts the buffer to the count the
// codec returned, so that size() is the number of bytes decoded.
std::vector<uint8_t> Parse(std::string_view text)
{
    std::vector<uint8_t> out(64);
    const int n = HexTextToBytes(Text(text), out.data(), static_cast<int>(out.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

// Checks whole frames: 55 AA, length 07, command 20, 04, the channel, three field bytes and a
// two-byte checksum. A frequency off the 25 kHz grid goes down to the point below, so 463.13 gives
// the same frame as 463.125, and snappedMhz reports what was really encoded.
TEST(FrequencyFrame, WorkedExamples)
{
    const struct {
        int channel;
        double mhz;
        double snapped;
        const char* frame;
    } cases[] = {
        {1, 463.125, 463.125, "55 AA 07 20 04 01 41 A6 1A 01 2D"},
        {1, 463.13, 463.125, "55 AA 07 20 04 01 41 A6 1A 01 2D"},
        {1, 463.1249, 463.1, "55 AA 07 20 04 01 41 86 18 01 0B"},
        {1, 450.0, 450.0, "55 AA 07 20 04 01 00 02 00 00 2E"},
        {8, 470.0, 470.0, "55 AA 07 20 04 08 64 08 40 00 DF"},
        // The defaults lie on the grid and go out unchanged.
        {8, 466.625, 466.625, "55 AA 07 20 04 08 53 27 32 00 DF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mhz);
        const FrequencyFrame f = BuildFrequencyFrame(c.channel, c.mhz);
        EXPECT_EQ(Hex(f.bytes.data(), f.bytes.size()), c.frame);
        EXPECT_DOUBLE_EQ(f.snappedMhz, c.snapped);
        EXPECT_DOUBLE_EQ(EncodeFrequencyField(c.mhz).snappedMhz, c.snapped);
    }
}

// The field holds two 12-bit numbers as six hex digits: N, the 12.5 kHz steps above 450 MHz, then
// P = N + 512. For 463.125, N = 13.125 / 0.0125 = 1050 = 41A and P = 1562 = 61A, written 41 A6 1A.
// Grid points are 25 kHz apart, so N moves by 2: 450.025 gives 002 and 202.
TEST(FrequencyField, EndsOfTheRangeAndTheDownwardSnap)
{
    const struct {
        double mhz;
        const char* field;
        double snapped;
    } cases[] = {
        {450.0, "00 02 00", 450.0},     // N = 0, P = 512
        {470.0, "64 08 40", 470.0},     // N = 1600, P = 2112
        {463.125, "41 A6 1A", 463.125}, // N = 1050, P = 1562
        {463.1249, "41 86 18", 463.1},  {463.13, "41 A6 1A", 463.125},
        {450.0249, "00 02 00", 450.0},  {450.025, "00 22 02", 450.025},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mhz);
        const EncodedFrequency e = EncodeFrequencyField(c.mhz);
        EXPECT_EQ(Hex(e.field.bytes.data(), 3), c.field);
        EXPECT_DOUBLE_EQ(e.snappedMhz, c.snapped);
    }
}

TEST(FrequencyFrame, ChecksumAboveFFCarriesItsHighByte)
{
    const FrequencyFrame f = BuildFrequencyFrame(1, 463.125);
    unsigned sum = 0;
    // The sum runs from the length byte to the last field byte, leaving out 55 AA and the checksum
    // itself: 07 + 20 + 04 + 01 + 41 + A6 + 1A = 12D. The high byte goes first.
    for (int i = 2; i <= 8; ++i)
        sum += f.bytes[static_cast<size_t>(i)];
    EXPECT_EQ(sum, 0x12Du);
    EXPECT_EQ(f.bytes[9], 0x01);
    EXPECT_EQ(f.bytes[10], 0x2D);
}

TEST(FrequencyFrame, EveryChannelAndGridPointRoundTripsThroughTheDecoder)
{
    // What the programming frame carries is what a read gives back, for every
    // 25 kHz grid point of the range and every channel number.
    for (int step = 0; step <= 800; ++step) {
        // 800 steps of 0.025 reach 470 MHz. The product can land a hair off the grid point in
        // floating point, so the result is compared with snappedMhz and not with this value.
        const double mhz = 450.0 + step * 0.025;
        const int channel = 1 + step % 8;
        const FrequencyFrame f = BuildFrequencyFrame(channel, mhz);
        ASSERT_EQ(f.bytes[5], channel);
        const std::string hex = Hex(f.bytes.data() + 6, 3); // "D1D2 D3x .."
        // The decoder needs only N, the first three hex digits. In "41 A6 1A" these are characters
        // 0, 1 and 3, as character 2 is the space.
        const double back = DecodeFrequencyField(hex[0], hex[1], hex[3]);
        char shown[32], expected[32];
        // Four decimals hide rounding noise in the doubles but still tell neighbouring 12.5 kHz
        // steps apart.
        std::snprintf(shown, sizeof shown, "%.4f", back);
        std::snprintf(expected, sizeof expected, "%.4f", f.snappedMhz);
        ASSERT_STREQ(shown, expected) << "at " << mhz;
        unsigned sum = 0;
        for (int i = 2; i <= 8; ++i)
            sum += f.bytes[static_cast<size_t>(i)];
        ASSERT_EQ(f.bytes[9] * 256 + f.bytes[10], static_cast<int>(sum));
    }
}

TEST(DecodeFrequencyField, FromTheReplyText)
{
    const std::string reply = "55 AB 1B 21 01 41 A6 1A 00 02 00";
    char text[16];
    // Channel 1's field starts at character 15: digits 15, 16 and 18.
    std::snprintf(text, sizeof text, "%.4f", DecodeFrequencyField(reply[15], reply[16], reply[18]));
    EXPECT_STREQ(text, "463.1250");
    // Channel 2's field follows three bytes, or nine characters, later: 15 + 9 = 24. Its digits
    // 000 mean N = 0, the bottom of the range.
    std::snprintf(text, sizeof text, "%.4f", DecodeFrequencyField(reply[24], reply[25], reply[27]));
    EXPECT_STREQ(text, "450.0000");

    // The decoder reports no error for a character that is not a hex digit: it counts as 16 and
    // carries into the higher digits. The space gives 1056 steps, 450 + 1056 * 0.0125 = 463.2, and
    // three NULs give a value above the 470 MHz end of the range.
    const struct {
        char d1, d2, d3;
        const char* shown;
    } cases[] = {
        {'6', '4', '0', "470.0000"},    {'4', '1', 'a', "463.1250"}, // lower case is a hex digit too
        {'4', '1', ' ', "463.2000"},                                 // N = 0x41 * 16 + 16 = 1056
        {'\0', '\0', '\0', "504.6000"},                              // past the end: (16*16+16)*16+16 = 4368
        {'G', '0', '0', "501.2000"},                                 // 16*256 = 4096
    };
    for (const auto& c : cases) {
        std::snprintf(text, sizeof text, "%.4f", DecodeFrequencyField(c.d1, c.d2, c.d3));
        EXPECT_STREQ(text, c.shown) << int(c.d1) << " " << int(c.d2) << " " << int(c.d3);
    }
}

// Gathers the single requests and those held in the rate, channel and air-baud tables. The
// pointers refer to the catalogue's own objects, so the loops must take their elements by
// reference, and a caller can recognise a request by its address.
std::vector<const Request*> Catalogue()
{
    std::vector<const Request*> all{
        &request::kProbe,       &request::kFixedFrame,      &request::kLinkCheck,
        &request::kReadChannel, &request::kReadFrequencies, &request::kReadAirBaud,
        &request::kStartTest1,  &request::kStartTest2,      &request::kStopTest};
    for (const SerialRate& r : kSerialRates)
        all.push_back(&r.switchRequest);
    for (const Request& r : request::kSwitchChannel)
        all.push_back(&r);
    for (const Request& r : request::kSetAirBaud)
        all.push_back(&r);
    return all;
}

TEST(Catalogue, EveryRequestParsesToItsByteCountAndCarriesItsChecksum)
{
    const std::vector<const Request*> all = Catalogue();
    // A new single request must be added to the list in Catalogue() and to the 9 here; table
    // entries are picked up by themselves.
    ASSERT_EQ(all.size(), 9 + kSerialRates.size() + request::kSwitchChannel.size() + request::kSetAirBaud.size());
    for (const Request* r : all) {
        SCOPED_TRACE(std::string(r->text));
        const std::vector<uint8_t> b = Parse(r->text);
        // Stops the test on a wrong size, before the bytes are indexed below.
        ASSERT_EQ(static_cast<int>(b.size()), r->bytes);
        if (r == &request::kFixedFrame) {
            // Sent byte for byte: no frame rule applies.
            EXPECT_EQ(b, (std::vector<uint8_t>{0x24, 0x35, 0xCA, 0x01, 0x00, 0x01, 0xDB}));
            EXPECT_EQ(r->reply, nullptr);
            continue;
        }
        EXPECT_EQ(b[0], 0x55);
        EXPECT_EQ(b[1], 0xAA);
        const size_t length = b[2];
        // The length byte is four less than the frame's size. A request with one command byte and
        // two data bytes has 8 bytes and length 4.
        ASSERT_EQ(length, b.size() - 4);
        unsigned sum = 0;
        // Index length + 1 is the last data byte, so the checksum's two bytes follow at length + 2
        // and length + 3, high byte first.
        for (size_t i = 2; i <= length + 1; ++i)
            sum += b[i];
        EXPECT_EQ(b[length + 2], (sum >> 8) & 0xFF);
        EXPECT_EQ(b[length + 3], sum & 0xFF);
        EXPECT_NE(r->reply, nullptr);
    }
}

// Pins what each request asks for, which the checksum test cannot see: a wrong command with a
// matching checksum would pass there. The reply is compared by address, so it must be the very
// pattern object named.
TEST(Catalogue, RequestsByRoleCarryTheirCommandAndValue)
{
    const struct {
        const Request* r;
        uint8_t command;
        std::vector<uint8_t> data;
        const ReplyPattern* reply;
    } cases[] = {
        {&request::kProbe, 0x27, {0x00, 0x00}, &reply::kProbe12},
        {&request::kLinkCheck, 0x33, {0x00}, &reply::kAck},
        {&request::kReadChannel, 0x24, {0x00}, &reply::kChannel},
        {&request::kReadFrequencies, 0x21, {0x01}, &reply::kFrequencies},
        {&request::kReadAirBaud, 0x23, {0x00}, &reply::kAirBaud9600},
        {&kSerialRates[0].switchRequest, 0x28, {0x01}, &reply::kAck},
        {&kSerialRates[1].switchRequest, 0x28, {0x00}, &reply::kAck},
        {&kSerialRates[2].switchRequest, 0x28, {0x05}, &reply::kAck},
        {&request::kSetAirBaud[0], 0x20, {0x05, 0x20}, &reply::kAck},
        {&request::kSetAirBaud[1], 0x20, {0x05, 0x80}, &reply::kAck},
        {&request::kStartTest1, 0x20, {0x08, 0x00}, &reply::kAck},
        {&request::kStartTest2, 0x20, {0x08, 0x01}, &reply::kAck},
        {&request::kStopTest, 0x20, {0x09}, &reply::kAck},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.r->text));
        const std::vector<uint8_t> b = Parse(c.r->text);
        EXPECT_EQ(b[3], c.command);
        // Data is what lies between the command at index 3 and the two checksum bytes.
        EXPECT_EQ(std::vector<uint8_t>(b.begin() + 4, b.end() - 2), c.data);
        EXPECT_EQ(c.r->reply, c.reply);
    }
    // Channels count from 1 but the table from 0, so entry k - 1 must carry channel k, followed by
    // three zero bytes.
    for (int k = 1; k <= 8; ++k) {
        const std::vector<uint8_t> b = Parse(request::kSwitchChannel[static_cast<size_t>(k - 1)].text);
        EXPECT_EQ(b[3], 0x07);
        EXPECT_EQ(std::vector<uint8_t>(b.begin() + 4, b.end() - 2),
                  (std::vector<uint8_t>{static_cast<uint8_t>(k), 0, 0, 0}));
    }
}

// Pins the order, text and minimum length of the patterns. The minimum may exceed the text:
// kChannel stops in the middle of a byte, after 13 characters, and needs a 14th for the digit that
// varies. For kFrequencies, 86 characters are 29 bytes: five of header and eight three-byte
// fields.
TEST(Catalogue, ReplyPatterns)
{
    const struct {
        const ReplyPattern* p;
        const char* text;
        int minLength;
    } cases[] = {
        {&reply::kAck, "55 AB 02 20 00 22", 17},       {&reply::kProbe12, "55 AB 04 27 0E 12", 17},
        {&reply::kProbe21, "55 AB 04 27 0E 21", 17},   {&reply::kChannel, "55 AB 03 24 0", 14},
        {&reply::kFrequencies, "55 AB 1B 21 01", 86},  {&reply::kAirBaud9600, "55 AB 03 23 20", 14},
        {&reply::kAirBaud19200, "55 AB 03 23 80", 14},
    };
    // Stops here if a pattern is added, because the loops below index tables of seven entries by
    // the position in kAll.
    ASSERT_EQ(reply::kAll.size(), 7u);
    for (size_t i = 0; i < reply::kAll.size(); ++i) {
        EXPECT_EQ(reply::kAll[i].text, cases[i].p->text);
        EXPECT_EQ(cases[i].p->text, cases[i].text);
        EXPECT_EQ(cases[i].p->minLength, cases[i].minLength);
    }
    // The acknowledgement is a whole frame and keeps the frame rule: 0x02 + 0x20.
    const std::vector<uint8_t> ack = Parse(reply::kAck.text);
    EXPECT_EQ(ack, (std::vector<uint8_t>{0x55, 0xAB, 0x02, 0x20, 0x00, 0x22}));
    // Pattern lengths in characters: 17, 17, 17, 13, 14, 14, 14.
    const size_t lengths[] = {17, 17, 17, 13, 14, 14, 14};
    for (size_t i = 0; i < reply::kAll.size(); ++i)
        EXPECT_EQ(reply::kAll[i].text.size(), lengths[i]);
}

} // namespace
