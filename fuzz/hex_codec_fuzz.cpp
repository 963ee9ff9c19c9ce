// The hex notation of the send box and of the radio log: any text parses
// without writing past the caller's buffer, and the hex form of what was
// parsed parses back to the same bytes.
#include "fuzz_check.h"
#include "platform/hex_codec.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const int capacity = in.ConsumeIntegralInRange<int>(0, 64);
    const Text text(in.ConsumeRemainingBytesAsString());

    // Exactly capacity bytes: one written beyond is a heap overflow.
    std::vector<uint8_t> out(static_cast<size_t>(capacity));
    const int n = HexTextToBytes(text, out.data(), capacity);
    FUZZ_CHECK(n >= 0 && n <= capacity);

    Text hex;
    for (int i = 0; i < n; ++i)
        hex += HexForm(out[static_cast<size_t>(i)]);
    FUZZ_CHECK(hex.GetLength() == 3 * n);
    std::vector<uint8_t> again(static_cast<size_t>(n));
    FUZZ_CHECK(HexTextToBytes(hex, again.data(), n) == n);
    FUZZ_CHECK(again == std::vector<uint8_t>(out.begin(), out.begin() + n));

    // Each parsed byte came from two digits of the text, in order, spaces aside.
    std::string digits;
    for (char c : text.bytes())
        if (c != ' ') digits += c;
    for (int i = 0; i < n; ++i) {
        const size_t at = 2 * static_cast<size_t>(i);
        FUZZ_CHECK(HexDigitValue(digits[at]) * 16 + HexDigitValue(digits[at + 1]) ==
                   out[static_cast<size_t>(i)]);
    }

    for (char c : text.bytes()) {
        const auto byte = static_cast<uint8_t>(c);
        const Text shown = TextForm(byte);
        FUZZ_CHECK(shown.GetLength() == (byte == 0 ? 0 : 1));
        FUZZ_CHECK(HexForm(byte).GetLength() == 3);
    }
    return 0;
}
