// CP936 <-> UTF-8 with glibc's iconv.
#include "platform/encoding.h"

#include <iconv.h>

#include <cerrno>

namespace {

// One conversion descriptor per direction and thread; iconv_open is costly.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() { if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts input; each byte the converter rejects is replaced by `bad` and skipped.
    std::string Convert(std::string_view input, std::string_view bad)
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
            ++in;
            --inLeft;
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
    return toUtf8.Convert(cp936, "\xEF\xBF\xBD");
}

std::string Utf8ToCp936(std::string_view utf8)
{
    thread_local Converter toCp936("CP936", "UTF-8");
    return toCp936.Convert(utf8, "?");
}
