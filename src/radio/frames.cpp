/*
 * Packs a frequency into the three-byte field, wraps that field in a checksummed programming
 * frame, and turns reply digits back into MHz.
 */
#include "radio/frames.h"

#include "platform/hex_codec.h"

#include <cmath>

EncodedFrequency EncodeFrequencyField(double mhz)
{
    // Snap down to the 25 kHz grid: whole 100 kHz steps, then quarter steps.
    const double t = std::trunc(mhz * 10.0);
    const double q = std::trunc((mhz * 10.0 - t) * 4.0);
    const double snapped = q * 0.025 + t * 0.1;
    // Both counts are 12-bit 12.5 kHz steps: N from 450 MHz, P from 443.6 MHz.
    const auto n =
        static_cast<uint32_t>(static_cast<int64_t>(std::trunc((snapped - 450.0) * 80.0 + 0.00005)));
    // The added 0.00005 keeps a product that falls just short of a whole count from truncating to
    // the one below.
    const auto p =
        static_cast<uint32_t>(static_cast<int64_t>(std::trunc((snapped - 443.6) * 80.0 + 0.00005)));
    EncodedFrequency e{};
    // For example, 460.03 snaps to 460.025: n = 802 (0x322), p = 1314 (0x522), giving bytes 32 25
    // 22.
    e.field.bytes[0] = static_cast<uint8_t>((n >> 4) & 0xFF);
    e.field.bytes[1] = static_cast<uint8_t>(((n & 0x0F) << 4) + (p >> 8));
    e.field.bytes[2] = static_cast<uint8_t>(p & 0xFF);
    e.snappedMhz = snapped;
    return e;
}

FrequencyFrame BuildFrequencyFrame(int channel, double mhz)
{
    const EncodedFrequency e = EncodeFrequencyField(mhz);
    FrequencyFrame f{};
    f.bytes = {0x55,
               0xAA,
               0x07,
               0x20,
               0x04,
               static_cast<uint8_t>(channel),
               e.field.bytes[0],
               e.field.bytes[1],
               e.field.bytes[2],
               0,
               0};
    // Sums the length byte through the last data byte; the 55 AA header stays out.
    unsigned sum = 0;
    for (int i = 2; i <= 8; ++i)
        sum += f.bytes[static_cast<size_t>(i)];
    f.bytes[9] = static_cast<uint8_t>((sum >> 8) & 0xFF);
    f.bytes[10] = static_cast<uint8_t>(sum & 0xFF);
    f.snappedMhz = e.snappedMhz;
    return f;
}

double DecodeFrequencyField(char d1, char d2, char d3)
{
    // Only N is rebuilt: digits 3, 2, 2 give 802, hence 460.025 MHz.
    const int n = (HexDigitValue(d1) * 16 + HexDigitValue(d2)) * 16 + HexDigitValue(d3);
    return n * 0.0125 + 450.0;
}
