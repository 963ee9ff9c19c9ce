/*
 * Searches, slices, trims, formats and parses the byte string inside a Text. The slicing methods
 * check their int arguments before casting to size_t, since a negative one would become a huge
 * offset. The trims edit in place and return the same object, so calls can be chained. Both
 * variadic formatters go through FormatV, and both number parsers use the same white space and
 * digit tests.
 */
#include "platform/text.h"

#include "platform/encoding.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

// Spelled out instead of isspace, which follows the locale and is undefined for negative char
// values, as CP936 bytes from 0x80 are where char is signed.
bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

size_t SkipSpace(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() && IsCSpace(s[i]))
        ++i;
    return i;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

int Text::Find(const Text& sub, int start) const
{
    // A start equal to the length is allowed: an empty sub is then found at that index, anything
    // else gives -1.
    if (start < 0 || start > GetLength()) return -1;
    const size_t at = m_bytes.find(sub.m_bytes, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int Text::Find(char c, int start) const
{
    if (start < 0 || start > GetLength()) return -1;
    const size_t at = m_bytes.find(c, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

Text Text::Left(int n) const
{
    if (n <= 0) return Text();
    return Text(m_bytes.substr(0, static_cast<size_t>(n)));
}

Text Text::Right(int n) const
{
    if (n <= 0) return Text();
    // Without this return, an n above the length would make the subtraction below wrap to a huge
    // position, and substr would throw.
    if (n >= GetLength()) return *this;
    return Text(m_bytes.substr(m_bytes.size() - static_cast<size_t>(n)));
}

Text Text::Mid(int first) const
{
    if (first < 0) first = 0;
    if (first >= GetLength()) return Text();
    return Text(m_bytes.substr(static_cast<size_t>(first)));
}

Text Text::Mid(int first, int count) const
{
    // Only the start is moved, count stays: Mid(-2, 3) gives the first three bytes. A count
    // running past the end is cut by substr.
    if (first < 0) first = 0;
    if (first >= GetLength() || count <= 0) return Text();
    return Text(m_bytes.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

Text& Text::TrimLeft()
{
    m_bytes.erase(0, SkipSpace(m_bytes));
    return *this;
}

Text& Text::TrimRight()
{
    size_t end = m_bytes.size();
    while (end > 0 && IsCSpace(m_bytes[end - 1]))
        --end;
    m_bytes.resize(end);
    return *this;
}

Text& Text::TrimLeft(const char* set)
{
    const size_t first = m_bytes.find_first_not_of(set);
    m_bytes.erase(0, first == std::string::npos ? m_bytes.size() : first);
    return *this;
}

Text& Text::TrimRight(const char* set)
{
    const size_t last = m_bytes.find_last_not_of(set);
    m_bytes.resize(last == std::string::npos ? 0 : last + 1);
    return *this;
}

void Text::FormatV(const char* format, va_list args)
{
    va_list again;
    // The first vsnprintf uses up args, so the second pass for long results needs its own copy.
    va_copy(again, args);
    char small[256];
    // needed leaves out the terminating zero: 255 bytes still fit in small, 256 take the second
    // pass. m_bytes changes only after formatting, so an argument may point into this text.
    const int needed = std::vsnprintf(small, sizeof small, format, args);
    if (needed < 0) {
        m_bytes.clear();
    } else if (static_cast<size_t>(needed) < sizeof small) {
        m_bytes.assign(small, static_cast<size_t>(needed));
    } else {
        std::vector<char> big(static_cast<size_t>(needed) + 1);
        std::vsnprintf(big.data(), big.size(), format, again);
        m_bytes.assign(big.data(), static_cast<size_t>(needed));
    }
    va_end(again);
    // The formatted text ends at its first zero byte ("%c" with 0 gives "").
    const size_t nul = m_bytes.find('\0');
    if (nul != std::string::npos) m_bytes.resize(nul);
}

void Text::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

Text FormatText(const char* format, ...)
{
    Text t;
    va_list args;
    va_start(args, format);
    t.FormatV(format, args);
    va_end(args);
    return t;
}

int AtoI(const Text& text)
{
    const std::string& s = text.bytes();
    size_t i = SkipSpace(s);
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // Out-of-range values saturate at the 32-bit limits; the digits beyond are
    // still consumed, so "99999999999" is INT_MAX and never a small number.
    constexpr int64_t kLimit = int64_t{1} << 31;
    int64_t value = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
        value = value * 10 + (s[i] - '0');
        // Clamping after each digit keeps value at most 2^31, so the next step reaches at most
        // 2^31 * 10 + 9 and cannot overflow 64 bits.
        if (value > kLimit) value = kLimit;
    }
    if (negative) return static_cast<int>(-value); // -2^31 fits
    return static_cast<int>(value < kLimit ? value : kLimit - 1);
}

double AtoF(const Text& text)
{
    const std::string& s = text.bytes();
    size_t i = SkipSpace(s);
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // Decimal notation only: digits, a point, digits, an exponent. No second
    // sign, no hex, no "inf" or "nan" (a NaN would pass every range check).
    const bool startsNumber =
        i < s.size() && (IsDigit(s[i]) || (s[i] == '.' && i + 1 < s.size() && IsDigit(s[i + 1])));
    // from_chars would itself accept a minus here, so "--5" has to stop at this test and give 0.
    if (!startsNumber) return 0.0;
    const char* first = s.data() + i;
    const char* last = s.data() + s.size();
    double value = 0.0;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves value alone here; the C library gives HUGE_VAL or 0.
        bool tiny = false;
        // result.ptr is just past the matched number, so only its own exponent is looked at:
        // "1e-999" gives 0, "1e999" HUGE_VAL.
        for (const char* p = first; p < result.ptr; ++p) {
            if (*p == 'e' || *p == 'E') {
                tiny = p + 1 < result.ptr && p[1] == '-';
                break;
            }
        }
        value = tiny ? 0.0 : __builtin_huge_val();
    } else if (result.ec != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

Text Ui(std::string_view utf8)
{
    return Text(Utf8ToCp936(utf8));
}
