// The channel-frequency field: any text a user types into a frequency box
// that passes the dialog's range check gives a frame with the right checksum
// whose field reads back, through the read procedure's decoding of the reply
// text, as the snapped frequency; any reply characters decode to a finite value.
#include "fuzz_check.h"
#include "platform/text.h"
#include "radio/frames.h"
#include "platform/hex_codec.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace
{

void CheckFrame(int channel, double mhz)
{
    const FrequencyFrame frame = BuildFrequencyFrame(channel, mhz);
    const auto& b = frame.bytes;
    FUZZ_CHECK(b[0] == 0x55 && b[1] == 0xAA && b[2] == 0x07 && b[3] == 0x20 && b[4] == 0x04);
    FUZZ_CHECK(b[5] == channel);
    unsigned sum = 0;
    for (size_t i = 2; i <= 8; ++i)
        sum += b[i];
    FUZZ_CHECK(b[9] == ((sum >> 8) & 0xFF) && b[10] == (sum & 0xFF));

    // Brought down to the 25 kHz grid, never up, by less than one step.
    const double snapped = frame.snappedMhz;
    FUZZ_CHECK(snapped <= mhz + 1e-9 && mhz - snapped < 0.025 + 1e-9);
    FUZZ_CHECK(snapped >= kLowestMhz - 1e-9);

    // The reply text of the field as the read procedure sees it: "%02X " per byte.
    Text reply;
    for (size_t i = 6; i <= 8; ++i)
        reply += HexForm(b[i]);
    const double decoded = DecodeFrequencyField(reply[0], reply[1], reply[3]);
    FUZZ_CHECK(std::fabs(decoded - snapped) < 1e-6);
    // The second count is the first moved by 6.4 MHz.
    const int n = (b[6] << 4) | (b[7] >> 4);
    const int p = ((b[7] & 0x0F) << 8) | b[8];
    FUZZ_CHECK(p == n + 512);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const int channel = in.ConsumeIntegralInRange<int>(1, 8);
    const char d1 = in.ConsumeIntegral<char>();
    const char d2 = in.ConsumeIntegral<char>();
    const char d3 = in.ConsumeIntegral<char>();
    const double decoded = DecodeFrequencyField(d1, d2, d3);
    FUZZ_CHECK(std::isfinite(decoded) && decoded >= kLowestMhz && decoded <= kLowestMhz + 4368 * 0.0125);

    const Text typed(in.ConsumeRemainingBytesAsString());
    const double mhz = AtoF(typed);
    // The dialog programs only what passes this check.
    if (InBand(mhz)) CheckFrame(channel, mhz);
    return 0;
}
