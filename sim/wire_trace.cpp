/*
 * Renders one chunk as text: bytes 55 0A received at 12 ms become "t+12 RX 55 0A" and a line
 * break.
 */
#include "wire_trace.h"

std::string TraceLine(int64_t ms, bool received, const uint8_t* bytes, size_t count)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string line = "t+" + std::to_string(ms) + (received ? " RX" : " TX");
    for (size_t i = 0; i < count; ++i) {
        line += ' ';
        line += kDigits[bytes[i] >> 4];
        line += kDigits[bytes[i] & 0x0F];
    }
    line += '\n';
    return line;
}
