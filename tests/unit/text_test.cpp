// The CP936 byte strings and the C-library conversions the dialog relies on.
#include "platform/encoding.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace
{

// Pins down the byte-string class Text and the conversions around it with literal inputs and
// results. Text holds CP936 bytes and counts in bytes; Ui makes one from UTF-8, AtoI and AtoF read
// numbers from its start, and Cp936ToUtf8 and Utf8ToCp936 convert plain std::string values. The
// encoding tests go from single examples through the code page's special areas to every two-byte
// sequence, with OnlyCharacter decoding the UTF-8 independently of the converters.
TEST(TextSearch, FindLeftRightMid)
{
    const Text reply("55 AB 04 27 0E 12 00 00 4E ");
    EXPECT_EQ(reply.Find(Text("55 AB 04 27 0E 12")), 0);
    EXPECT_EQ(reply.Find(Text("0E 12")), 12);
    EXPECT_EQ(reply.Find(Text("55 AA")), -1);
    // Each byte of the reply takes three characters, so the two "00" stand at 18 and 21; a search
    // from 19 passes over the first.
    EXPECT_EQ(reply.Find(Text("00"), 19), 21);
    EXPECT_EQ(reply.Find(Text("55"), 100), -1);
    EXPECT_EQ(reply.Find('A'), 3);
    EXPECT_EQ(Text().Find(Text("x")), -1);

    const Text t("ABCDEF");
    EXPECT_EQ(t.Left(2), Text("AB"));
    EXPECT_EQ(t.Left(0), Text());
    EXPECT_EQ(t.Left(-1), Text());
    EXPECT_EQ(t.Left(99), t);
    EXPECT_EQ(t.Right(2), Text("EF"));
    EXPECT_EQ(t.Right(99), t);
    EXPECT_EQ(t.Right(-3), Text());
    EXPECT_EQ(t.Mid(4), Text("EF"));
    EXPECT_EQ(t.Mid(6), Text());
    EXPECT_EQ(t.Mid(-2), t);
    EXPECT_EQ(t.Mid(1, 3), Text("BCD"));
    EXPECT_EQ(t.Mid(4, 99), Text("EF"));
    EXPECT_EQ(t.Mid(1, 0), Text());
    // Bytes, not characters: a Chinese character is two bytes.
    EXPECT_EQ(Ui("通道").GetLength(), 4);
    EXPECT_EQ(Ui("1通道").Left(3), Ui("1通"));
}

TEST(TextTrim, WhiteSpaceAndCharacterSets)
{
    const struct {
        const char* in;
        const char* left;  // TrimLeft()
        const char* right; // TrimRight()
    } spaces[] = {
        {"  COM3 \t\r\n", "COM3 \t\r\n", "  COM3"},
        {"\v\f x", "x", "\v\f x"},
        {"   ", "", ""},
        {"", "", ""},
        {"a b", "a b", "a b"},
    };
    for (const auto& c : spaces) {
        Text l(c.in), r(c.in);
        EXPECT_EQ(l.TrimLeft(), Text(c.left)) << '"' << c.in << '"';
        EXPECT_EQ(r.TrimRight(), Text(c.right)) << '"' << c.in << '"';
    }

    // The argument is a set of bytes, not a prefix: "MOC5" loses its letters in any order, and
    // "COMX1" is cut only up to the X, the first byte outside the set.
    const struct {
        const char* in;
        const char* out;
    } com[] = {
        {"COM7", "7"},      {"MOC5", "5"},    {"COM10", "10"},
        {"CCOOMM", ""},     {"cOM5", "cOM5"}, // the set is case sensitive
        {" COM3", " COM3"},                   // only the set's bytes, not white space
        {"COMX1", "X1"},
    };
    for (const auto& c : com) {
        Text t(c.in);
        EXPECT_EQ(t.TrimLeft("COM"), Text(c.out)) << c.in;
    }
    Text t("12.500");
    EXPECT_EQ(t.TrimRight("0"), Text("12.5"));
}

TEST(TextFormat, TheFormatsTheDialogUses)
{
    EXPECT_EQ(FormatText("%d", 0), Text("0"));
    EXPECT_EQ(FormatText("%d", 1000), Text("1000"));
    EXPECT_EQ(FormatText("%d", -17), Text("-17"));
    EXPECT_EQ(FormatText("%d", INT_MIN), Text("-2147483648"));
    EXPECT_EQ(FormatText("%02X ", 0x0A), Text("0A "));
    EXPECT_EQ(FormatText("%02X ", 0xFF), Text("FF "));
    EXPECT_EQ(FormatText("%02X ", 0x00), Text("00 "));
    EXPECT_EQ(FormatText("%c", 0x41), Text("A"));
    EXPECT_EQ(FormatText("%c", 0), Text()); // ends at the zero byte
    EXPECT_EQ(FormatText("%c", 0xD6), Text("\xD6"));
    EXPECT_EQ(FormatText("%.4f", 463.125), Text("463.1250"));
    EXPECT_EQ(FormatText("%.4f", 450.0), Text("450.0000"));

    // Longer than any fixed buffer: nothing is cut.
    const std::string big(1000, 'x');
    EXPECT_EQ(FormatText("%s!", big.c_str()).GetLength(), 1001);

    Text reused("old text");
    reused.Format("%d", 5);
    EXPECT_EQ(reused, Text("5"));
}

TEST(TextConvert, AtoIReadsLeadingDecimalDigits)
{
    // Parsing skips white space, takes at most one sign directly before the digits, and stops at
    // the first other byte, so "0x1F" gives 0. 4294967326 is 2^32 + 30: arithmetic that wrapped at
    // 32 bits would return 30 instead of INT_MAX.
    const struct {
        const char* in;
        int out;
    } cases[] = {
        {"7", 7},
        {"1000", 1000},
        {"  42", 42},
        {"\t\r\n 8", 8},
        {"-45x", -45},
        {"+7", 7},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"+-5", 0},
        {" - 5", 0},
        {"0x1F", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        // Out of range: saturated, never wrapped round to a small number.
        {"2147483648", INT_MAX},
        {"4294967326", INT_MAX},
        {"99999999999999999999999", INT_MAX},
        {"-2147483649", INT_MIN},
        {"-99999999999999999999", INT_MIN},
        {"000000000000000000000031", 31},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AtoI(Text(c.in)), c.out) << '"' << c.in << '"';
}

TEST(TextConvert, AtoFReadsADecimalNumberAtTheStart)
{
    // An exponent without digits is dropped, so "1e" is 1, and a comma ends the number. The C
    // library's strtod by itself would accept "0x1D0", "inf" and "nan", which must give 0 here.
    const struct {
        const char* in;
        double out;
    } cases[] = {
        {"463.125", 463.125},
        {" 463.125", 463.125},
        {"463.125MHz", 463.125},
        {"\t-1.5", -1.5},
        {"+2", 2.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"1e", 1.0},
        {"2.5E-1x", 0.25},
        {"abc", 0.0},
        {"", 0.0},
        {".", 0.0},
        {"-", 0.0},
        {"+-5", 0.0},
        {"--5", 0.0},
        // Decimal notation only.
        {"0x1D0", 0.0},
        {"inf", 0.0},
        {"nan", 0.0},
        {"-infinity", 0.0},
        {"1e-999", 0.0},
        {"463,125", 463.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(AtoF(Text(c.in)), c.out) << '"' << c.in << '"';
    EXPECT_TRUE(std::isinf(AtoF(Text("1e999"))));
    EXPECT_LT(AtoF(Text("-1e999")), 0.0);
}

TEST(TextEncoding, Cp936RoundTripsChineseText)
{
    const std::string utf8 = "打开串口 COM3：电台连通\r\n默然值";
    const std::string cp936 = Utf8ToCp936(utf8);
    EXPECT_EQ(Utf8ToCp936("中文"), "\xD6\xD0\xCE\xC4");
    EXPECT_EQ(Cp936ToUtf8("\xD6\xD0\xCE\xC4"), "中文");
    EXPECT_EQ(Cp936ToUtf8(cp936), utf8);
    EXPECT_EQ(Ui("打开串口"), Text(Utf8ToCp936("打开串口")));
    // The explicit length keeps the zero byte in the literal; the conversion must go by size and
    // not stop there.
    EXPECT_EQ(Cp936ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(TextEncoding, InvalidBytesBecomeReplacementsAndTheRestSurvives)
{
    const std::string bad = "\xEF\xBF\xBD"; // U+FFFD
    // A space, 0x20, lies below the trail bytes, which begin at 0x40, so "\xD6 A" replaces only
    // the lead byte and keeps the space. Literals are split where a hex digit follows, since
    // "\xFFB" would be read as one escape.
    const struct {
        std::string cp936;
        std::string utf8;
    } cases[] = {
        {"A\xFF"
         "B",
         "A" + bad + "B"},
        {"\xFF\xFF", bad + bad},
        {"\xD6", bad}, // lead byte at the end
        {"\xD6\xD0\xCE", "中" + bad},
        {"\xD6 A", bad + " A"}, // lead byte before a byte that cannot follow it
        {"55 \xFF AB", "55 " + bad + " AB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cp936ToUtf8(c.cp936), c.utf8);

    // Characters CP936 has no code for: one '?' each.
    EXPECT_EQ(Utf8ToCp936("a\xF0\x9F\x98\x80"
                          "b"),
              "a?b");
    EXPECT_EQ(Utf8ToCp936("x\xC3"), "x?"); // cut-off sequence
    // Broken UTF-8: one '?' per broken piece, and what follows it survives.
    EXPECT_EQ(Utf8ToCp936("x\xFFyz"), "x?yz");
    // 0xE4 opens a three-byte sequence, but 'a' cannot continue it; only the broken byte becomes
    // '?'.
    EXPECT_EQ(Utf8ToCp936("x\xE4"
                          "ab"),
              "x?ab");
    // Two bytes of an unfinished four-byte sequence count as one piece, hence a single '?'.
    EXPECT_EQ(Utf8ToCp936("\xF0\x9F"
                          "中"),
              "?\xD6\xD0");
    EXPECT_EQ(Utf8ToCp936("\xC3(55"), "?(55");
}

// The code point of a UTF-8 text that holds exactly one character of the
// basic plane, or 0.
char32_t OnlyCharacter(const std::string& utf8)
{
    // Unsigned bytes matter: where char is signed, a lone 0xE4 would be negative and pass the test
    // against 0x80. For 中, E4 B8 AD, the parts 4, 0x38 and 0x2D join to 0x4E2D.
    const auto* b = reinterpret_cast<const unsigned char*>(utf8.data());
    if (utf8.size() == 1 && b[0] < 0x80) return b[0];
    if (utf8.size() == 2 && (b[0] & 0xE0) == 0xC0) return (b[0] & 0x1Fu) << 6 | (b[1] & 0x3Fu);
    if (utf8.size() == 3 && (b[0] & 0xF0) == 0xE0)
        return (b[0] & 0x0Fu) << 12 | (b[1] & 0x3Fu) << 6 | (b[2] & 0x3Fu);
    return 0;
}

TEST(TextEncoding, TheCodePageIsWindowsOwnWithItsUserDefinedAreas)
{
    // The private-use codes run on without a gap from area to area: AAA1 to AFFE is 6 rows of 94,
    // 564 characters, U+E000 to U+E233; F8A1 to FEFE adds 7 rows of 94 up to U+E4C5, and A140 to
    // A7A0 adds 7 rows of 96 up to U+E765.
    const struct {
        std::string cp936;
        char32_t character;
    } cases[] = {
        {"\x80", 0x20AC},     {"\xAA\xA1", 0xE000}, {"\xAF\xFE", 0xE233}, {"\xF8\xA1", 0xE234},
        {"\xFE\xFE", 0xE4C5}, {"\xA1\x40", 0xE4C6}, {"\xA7\xA0", 0xE765}, {"\xA2\xAB", 0xE766},
        {"\xFE\x50", 0xE815}, {"\xFE\xA0", 0xE864}, {"\xD6\xD0", 0x4E2D}, // 中
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.cp936));
        const std::string utf8 = Cp936ToUtf8(c.cp936);
        EXPECT_EQ(OnlyCharacter(utf8), c.character);
        EXPECT_EQ(Utf8ToCp936(utf8), c.cp936);
    }
}

// LoneBytes::Carry makes the conversion to UTF-8 reversible: bytes that form no character must
// come back from Utf8ToCp936 as they were. Without it, 0xFF and a lone 0xD6 both turn into U+FFFD
// and cannot be told apart.
TEST(TextEncoding, EveryByteStringComesBackUnchanged)
{
    // Every code of two bytes is a character of its own, in a text and alone.
    int characters = 0;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            const char32_t c = OnlyCharacter(Cp936ToUtf8(pair, LoneBytes::Carry));
            // The condition adds 1 only when the pair decoded to one character that is not the
            // replacement; anything else makes the total fall short of 126 leads times 190 trails,
            // 23940 (0x40 to 0xFE is 191 values, less 0x7F).
            characters += c != 0 && c != 0xFFFD;
            EXPECT_EQ(Utf8ToCp936(Cp936ToUtf8("a" + pair + "b", LoneBytes::Carry)), "a" + pair + "b");
        }
    EXPECT_EQ(characters, 126 * 190);

    // Any two bytes, and bytes that start no character, before, inside and after text.
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
        const std::string two{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        // ASSERT stops at the first failure, as 65536 codes could otherwise flood the output.
        ASSERT_EQ(Utf8ToCp936(Cp936ToUtf8(two, LoneBytes::Carry)), two) << std::hex << code;
    }
    const std::string odd[] = {"\xFF",
                               "\xD6",
                               "\xD6 A",
                               "\x81\x7F",
                               "\xFE\xFF\xFE",
                               "55 \xFF AB\r\n",
                               std::string("\0\x80\0", 3),
                               "\xA1\xA1\xFF\xA1"};
    for (const std::string& bytes : odd)
        EXPECT_EQ(Utf8ToCp936(Cp936ToUtf8(bytes, LoneBytes::Carry)), bytes) << testing::PrintToString(bytes);
    // Shown only, they are replacement characters.
    EXPECT_EQ(Cp936ToUtf8("\xFF\xD6"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

} // namespace
