// The dialog's text operations and the code-page conversion at the widget
// boundary: results agree with the standard library's, indexes out of range
// give empty results rather than faults, and conversion gives valid UTF-8.
#include "fuzz_check.h"
#include "platform/encoding.h"
#include "platform/text.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool ValidUtf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        unsigned cp = 0;
        if (b < 0x80) {
            ++i;
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF) {
            n = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            n = 2;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 3;
            cp = b & 0x07;
        } else {
            return false;
        }
        for (size_t k = 1; k <= n; ++k) {
            if (i + k >= s.size()) return false;
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        const unsigned lowest = n == 1 ? 0x80 : n == 2 ? 0x800 : 0x10000;
        if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

void CheckSlices(const std::string& s, int a, int b)
{
    const Text t(s);
    const int len = t.GetLength();
    const int left = std::clamp(a, 0, len);
    FUZZ_CHECK(t.Left(a).bytes() == s.substr(0, static_cast<size_t>(left)));
    FUZZ_CHECK(t.Right(a).bytes() == s.substr(static_cast<size_t>(len - left)));
    const int first = std::clamp(a, 0, len);
    FUZZ_CHECK(t.Mid(a).bytes() == s.substr(static_cast<size_t>(first)));
    const std::string mid =
        b <= 0 ? std::string() : s.substr(static_cast<size_t>(first), static_cast<size_t>(b));
    FUZZ_CHECK(t.Mid(a, b).bytes() == mid);
}

void CheckFind(const std::string& s, const std::string& sub, int start)
{
    const Text t(s);
    const bool inRange = start >= 0 && start <= t.GetLength();
    const size_t at = inRange ? s.find(sub, static_cast<size_t>(start)) : std::string::npos;
    FUZZ_CHECK(t.Find(Text(sub), start) == (at == std::string::npos ? -1 : static_cast<int>(at)));
    if (sub.empty()) return;
    const size_t atChar = inRange ? s.find(sub[0], static_cast<size_t>(start)) : std::string::npos;
    FUZZ_CHECK(t.Find(sub[0], start) == (atChar == std::string::npos ? -1 : static_cast<int>(atChar)));
}

void CheckTrims(const std::string& s)
{
    Text left(s);
    left.TrimLeft();
    FUZZ_CHECK(left.IsEmpty() || !IsCSpace(left[0]));
    FUZZ_CHECK(s.size() >= left.bytes().size() &&
               s.compare(s.size() - left.bytes().size(), std::string::npos, left.bytes()) == 0);
    Text right(s);
    right.TrimRight();
    FUZZ_CHECK(right.IsEmpty() || !IsCSpace(right[right.GetLength() - 1]));
    FUZZ_CHECK(s.compare(0, right.bytes().size(), right.bytes()) == 0);
    Text com(s);
    com.TrimLeft("COM");
    FUZZ_CHECK(com.IsEmpty() || std::string("COM").find(com[0]) == std::string::npos);
}

void CheckNumbers(const std::string& s)
{
    // The C library as the reference, on the text up to its first zero byte.
    const long long wide = std::strtoll(s.c_str(), nullptr, 10);
    const long long clamped = std::clamp<long long>(wide, INT_MIN, INT_MAX);
    FUZZ_CHECK(AtoI(Text(s)) == clamped);

    // Hexadecimal floating notation is left out on purpose.
    if (s.find_first_of("xX") != std::string::npos) return;
    const double expected = std::strtod(s.c_str(), nullptr);
    const double got = AtoF(Text(s));
    FUZZ_CHECK(!std::isnan(got));
    const bool bothTiny = std::fabs(expected) < DBL_MIN && std::fabs(got) < DBL_MIN;
    FUZZ_CHECK(got == expected || bothTiny || std::isnan(expected));
}

void CheckConversion(const std::string& bytes)
{
    const std::string utf8 = Cp936ToUtf8(bytes);
    FUZZ_CHECK(ValidUtf8(utf8));
    // Where every byte had a character, the text converts back to the same bytes.
    if (utf8.find("\xEF\xBF\xBD") == std::string::npos) FUZZ_CHECK(Utf8ToCp936(utf8) == bytes);
    // Carried through the widgets' form, every byte string comes back whole.
    const std::string carried = Cp936ToUtf8(bytes, LoneBytes::Carry);
    FUZZ_CHECK(ValidUtf8(carried));
    FUZZ_CHECK(Utf8ToCp936(carried) == bytes);
    // Any input to the other direction gives bytes that convert to valid UTF-8.
    FUZZ_CHECK(ValidUtf8(Cp936ToUtf8(Utf8ToCp936(bytes))));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const int a = in.ConsumeIntegralInRange<int>(-3, 80);
    const int b = in.ConsumeIntegralInRange<int>(-3, 80);
    const std::string sub = in.ConsumeRandomLengthString(6);
    const std::string s = in.ConsumeRemainingBytesAsString();
    CheckSlices(s, a, b);
    CheckFind(s, sub, a);
    CheckTrims(s);
    CheckNumbers(s);
    CheckConversion(s);
    return 0;
}
