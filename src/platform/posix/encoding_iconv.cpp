// The system's CP936 table through glibc's iconv.
#include "platform/system_code_page.h"

#include <iconv.h>

namespace
{

class Decoder
{
  public:
    Decoder() : m_cd(iconv_open("UTF-16LE", "CP936")) {}
    ~Decoder()
    {
        if (Usable()) iconv_close(m_cd);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // iconv_open reports failure as -1, not as a null pointer.
    bool Usable() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return m_cd; }

  private:
    iconv_t m_cd;
};

} // namespace

char16_t SystemCp936Character(unsigned char lead, unsigned char trail)
{
    // A conversion descriptor carries state and must not be used by two threads at once, so each
    // thread opens its own once.
    thread_local Decoder decoder;
    if (!decoder.Usable()) return 0;
    // Returns the descriptor to its initial state, so a pair that failed before cannot affect this
    // one.
    iconv(decoder.Get(), nullptr, nullptr, nullptr, nullptr);
    char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    unsigned char out[8] = {};
    char* inPtr = in;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t inLeft = sizeof in, outLeft = sizeof out;
    const size_t rc = iconv(decoder.Get(), &inPtr, &inLeft, &outPtr, &outLeft);
    // Exactly one character of the basic plane from both bytes, or none.
    if (rc == static_cast<size_t>(-1) || inLeft != 0 || sizeof out - outLeft != 2) return 0;
    // Low byte first: B0 A1 gives out 4A 55, hence 0x554A.
    return static_cast<char16_t>(out[0] | out[1] << 8);
}
