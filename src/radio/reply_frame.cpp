#include "radio/reply_frame.h"

#include "platform/hex_codec.h"

namespace
{

// Byte k of a frame whose text starts at `at`, or -1 when its two characters
// are not hex digits followed by a space (the frame's last byte may end the text).
int ByteAt(const Text& window, int at, int k, bool last)
{
    const int p = at + 3 * k;
    if (p + 1 >= window.GetLength()) return -1;
    const int high = HexDigitValue(window[p]);
    const int low = HexDigitValue(window[p + 1]);
    if (high == 16 || low == 16) return -1;
    const bool separated = p + 2 < window.GetLength() ? window[p + 2] == ' ' : last;
    return separated ? high * 16 + low : -1;
}

// 55 AB, length L, command, data, 16-bit sum of bytes 2..L+1 high byte first.
bool WholeFrameAt(const Text& window, int at)
{
    const int length = ByteAt(window, at, 2, false);
    if (length < 2) return false;
    unsigned sum = 0;
    for (int k = 2; k <= length + 1; ++k) {
        const int b = ByteAt(window, at, k, false);
        if (b < 0) return false;
        sum += static_cast<unsigned>(b);
    }
    const int high = ByteAt(window, at, length + 2, false);
    const int low = ByteAt(window, at, length + 3, true);
    return high >= 0 && low >= 0 && static_cast<unsigned>(high * 256 + low) == (sum & 0xFFFF);
}

} // namespace

int FindReplyFrame(const Text& window, std::string_view pattern)
{
    const Text wanted(pattern);
    for (int at = window.Find(wanted); at >= 0; at = window.Find(wanted, at + 1))
        if (WholeFrameAt(window, at)) return at;
    return -1;
}
