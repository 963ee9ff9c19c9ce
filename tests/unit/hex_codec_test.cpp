// The hex text notation: parsing pairs into bytes and the two display forms.
#include "platform/text.h"
#include "platform/hex_codec.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{

// The vector is first given the full capacity and then cut to the count the parser returns, so a
// comparison with the expected bytes checks the count and the contents together.
std::vector<uint8_t> Parse(const Text& text, int capacity = 512)
{
    std::vector<uint8_t> out(static_cast<size_t>(capacity));
    const int n = HexTextToBytes(text, out.data(), capacity);
    out.resize(static_cast<size_t>(n));
    return out;
}

// Malformed input is no error here: the bytes before the bad pair are kept and the rest is
// dropped. Spaces between pairs are skipped, but a tab or a line end stops the parse just as a
// comma does.
TEST(HexCodec, ParsesPairsAndStopsAtTheFirstMalformedOne)
{
    using B = std::vector<uint8_t>;
    const struct {
        // Held as a std::string because the last case contains a zero byte. Built with the
        // explicit length 7, it keeps the zero and the AA behind it, where a plain literal would
        // end at the zero.
        std::string text;
        B bytes;
    } cases[] = {
        {"55 AA 03 24 00 00 27", {0x55, 0xAA, 0x03, 0x24, 0x00, 0x00, 0x27}},
        {"55AA0324", {0x55, 0xAA, 0x03, 0x24}},
        {"   55    aa   ", {0x55, 0xAA}},
        {"aA ff Ff 0f", {0xAA, 0xFF, 0xFF, 0x0F}},
        {"", {}},
        {"     ", {}},
        {"5", {}},
        {"55 A", {0x55}}, // a lone last digit is ignored
        {"55A", {0x55}},
        {"5 5", {}}, // a space inside a pair
        {"55,AA", {0x55}},
        {"55\tAA", {0x55}},
        {"55\r\nAA", {0x55}},
        {"55 AG 03", {0x55}}, // a non-hex letter in the second pair
        {"G5", {}},
        {"55 \xD6\xD0 AA", {0x55}}, // stops at the first Chinese character
        {"12 \x80"
         "0",
         {0x12}}, // bytes 0x80-0xFF are no digits
        {std::string("55 \0 AA", 7), {0x55}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(Text(c.text)), c.bytes) << '"' << c.text << '"';
}

TEST(HexCodec, NeverWritesPastTheCallersBuffer)
{
    std::string text;
    // The 600 pairs ask for 88 bytes more than the capacity. Values repeat after 256, so bytes 512
    // to 575 would be 0x00 to 0x3F; none equals the guard 0xEE, and a write there can't go
    // unnoticed.
    for (int i = 0; i < 600; ++i)
        text += FormatText("%02X ", i & 0xFF).bytes();
    constexpr int kCapacity = 512;
    constexpr uint8_t kGuard = 0xEE;
    // The 64 extra bytes belong to the test, so a small overrun lands in memory it can inspect.
    std::array<uint8_t, kCapacity + 64> buffer;
    buffer.fill(kGuard);
    EXPECT_EQ(HexTextToBytes(Text(text), buffer.data(), kCapacity), kCapacity);
    for (int i = 0; i < kCapacity; ++i)
        ASSERT_EQ(buffer[static_cast<size_t>(i)], i & 0xFF) << i;
    for (size_t i = kCapacity; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], kGuard) << "written past the end at " << i;

    // Exactly full, and no room at all.
    EXPECT_EQ(HexTextToBytes(Text("01 02"), buffer.data(), 2), 2);
    // The call before left 0x01 here; the guard is put back so that a write despite zero capacity
    // would show.
    buffer[0] = kGuard;
    EXPECT_EQ(HexTextToBytes(Text("01 02"), buffer.data(), 0), 0);
    EXPECT_EQ(buffer[0], kGuard);
}

TEST(HexCodec, DigitValueOfEveryByte)
{
    for (int b = 0; b < 256; ++b) {
        // Where char is signed, values from 0x80 up turn negative (200 becomes -56), and they too
        // must give 16, the answer for no digit.
        const char c = static_cast<char>(b);
        int expected = 16;
        if (b >= '0' && b <= '9') expected = b - '0';
        if (b >= 'A' && b <= 'F') expected = b - 'A' + 10;
        if (b >= 'a' && b <= 'f') expected = b - 'a' + 10;
        EXPECT_EQ(HexDigitValue(c), expected) << b;
    }
}

TEST(HexCodec, DisplayFormsAreThoseOfThePlatformFormat)
{
    EXPECT_EQ(HexForm(0x0A), Text("0A "));
    EXPECT_EQ(HexForm(0xFF), Text("FF "));
    EXPECT_EQ(HexForm(0x00), Text("00 "));
    EXPECT_EQ(TextForm(0x41), Text("A"));
    // A zero byte shows as an empty text, not as a text holding one zero character; the loop below
    // expects the same of the platform's %c.
    EXPECT_EQ(TextForm(0x00), Text());
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(HexForm(static_cast<uint8_t>(b)), FormatText("%02X ", b)) << b;
        EXPECT_EQ(HexForm(static_cast<uint8_t>(b)).GetLength(), 3);
        EXPECT_EQ(TextForm(static_cast<uint8_t>(b)), FormatText("%c", b)) << b;
    }
}

} // namespace
