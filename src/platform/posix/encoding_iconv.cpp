// CP936 <-> UTF-8 with glibc's iconv.
#include "platform/encoding.h"

#include <iconv.h>

#include <cerrno>

namespace
{

// Bytes to skip for one rejected unit of UTF-8 input at p (left > 0): a whole
// well-formed sequence (a character CP936 lacks is one unit), otherwise only
// its longest well-formed start, at least one byte, so that the bytes after
// a broken sequence are still converted.
size_t Utf8UnitLength(const char* p, size_t left)
{
    const auto lead = static_cast<unsigned char>(p[0]);
    size_t n = 1;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    }
    size_t i = 1;
    for (; i < n && i < left; ++i) {
        const auto b = static_cast<unsigned char>(p[i]);
        const bool fits = i == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
        if (!fits) break;
    }
    return i;
}

// One conversion descriptor per direction and thread; iconv_open is costly.
class Converter
{
  public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts input; each unit the converter rejects is replaced by `bad` and
    // skipped: one byte, or a whole UTF-8 sequence when the input is UTF-8.
    std::string Convert(std::string_view input, std::string_view bad, bool inputIsUtf8)
    {
        std::string out;
        if (m_cd == reinterpret_cast<iconv_t>(-1)) return std::string(input);
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        out.reserve(input.size() * 2);
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        char buffer[1024];
        while (inLeft > 0) {
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            const size_t rc = iconv(m_cd, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<size_t>(outPtr - buffer));
            if (rc != static_cast<size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL (a lead byte at the end): one replacement per byte.
            out.append(bad);
            const size_t skip = inputIsUtf8 ? Utf8UnitLength(in, inLeft) : 1;
            in += skip;
            inLeft -= skip;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        return out;
    }

  private:
    iconv_t m_cd;
};

} // namespace

std::string Cp936ToUtf8(std::string_view cp936)
{
    thread_local Converter toUtf8("UTF-8", "CP936");
    return toUtf8.Convert(cp936, "\xEF\xBF\xBD", false);
}

std::string Utf8ToCp936(std::string_view utf8)
{
    thread_local Converter toCp936("CP936", "UTF-8");
    return toCp936.Convert(utf8, "?", true);
}
