#include "channel_field.h"

#include <cmath>

ChannelField FieldOfStep(int n)
{
    const unsigned N = static_cast<unsigned>(n) & 0xFFF;
    const unsigned P = static_cast<unsigned>(n + kStepsBelowBandForP) & 0xFFF;
    const uint32_t bits = (N << 12) | P;
    return {{static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)}};
}

int StepOfField(const ChannelField& field)
{
    return (field.bytes[0] << 4) | (field.bytes[1] >> 4);
}

double MhzOfStep(int n)
{
    return 450.0 + static_cast<double>(n) / kStepsPerMhz;
}

int StepAtOrBelow(double mhz)
{
    // A millionth of a step absorbs the binary fraction of a decimal such as 463.125.
    return static_cast<int>(std::floor((mhz - 450.0) * kStepsPerMhz + 1e-6));
}
