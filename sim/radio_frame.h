// Frame helpers of the radio's side: building reply frames and checking
// request frames (55 AA / 55 AB, length L, command, data, 16-bit sum of
// bytes 2..L+1, high byte first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace radio_frame
{

inline constexpr uint8_t kHeader = 0x55;
inline constexpr uint8_t kRequest = 0xAA;
inline constexpr uint8_t kReply = 0xAB;
// The longest request the radio accepts is 11 bytes (L = 7); anything with a
// length byte beyond this is taken as garbage rather than waited for.
inline constexpr uint8_t kMaxLength = 0x07;

// 16-bit sum of bytes 2..L+1 of a frame whose first L+2 bytes are given.
uint16_t Checksum(const uint8_t* frame, size_t lengthByte);

// 55 AB L cmd data... checksum, with L = 2 + data size.
std::vector<uint8_t> BuildReply(uint8_t command, const std::vector<uint8_t>& data);

// The acknowledgement 55 AB 02 20 00 22.
std::vector<uint8_t> Ack();

} // namespace radio_frame
