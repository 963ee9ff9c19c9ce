// CP936 <-> UTF-8 with glibc's iconv.
#include "platform/encoding.h"

#include <iconv.h>

#include <cerrno>

namespace {

// Length of the UTF-8 sequence that starts with lead, at most left.
size_t Utf8SequenceLength(char lead, size_t left)
{
    const auto b = static_cast<unsigned char>(lead);
    size_t n = 1;
    if (b >= 0xF0 && b <= 0xF4) n = 4;
    else if (b >= 0xE0) n = 3;
    else if (b >= 0xC2 && b <= 0xDF) n = 2;
    return n < left ? n : left;
}

// One conversion descriptor per direction and thread; iconv_open is costly.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() { if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd); }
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
            const size_t skip = inputIsUtf8 ? Utf8SequenceLength(*in, inLeft) : 1;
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
