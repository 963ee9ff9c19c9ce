/*
 * Builds a reply front to back, because the checksum covers the length, command and data and so
 * can be added only once these are in place.
 */
#include "radio_frame.h"

namespace radio_frame
{

uint16_t Checksum(const uint8_t* frame, size_t lengthByte)
{
    unsigned sum = 0;
    for (size_t i = 2; i <= lengthByte + 1; ++i)
        sum += frame[i];
    return static_cast<uint16_t>(sum & 0xFFFF);
}

std::vector<uint8_t> BuildReply(uint8_t command, const std::vector<uint8_t>& data)
{
    // The length has to fit one byte, so data may hold at most 253 bytes.
    std::vector<uint8_t> f{kHeader, kReply, static_cast<uint8_t>(2 + data.size()), command};
    f.insert(f.end(), data.begin(), data.end());
    const uint16_t sum = Checksum(f.data(), f[2]);
    f.push_back(static_cast<uint8_t>(sum >> 8));
    f.push_back(static_cast<uint8_t>(sum & 0xFF));
    return f;
}

std::vector<uint8_t> Ack()
{
    return BuildReply(0x20, {});
}

} // namespace radio_frame
