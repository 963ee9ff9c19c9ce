/*
 * Converts between bytes and hex text one byte at a time: HexTextToBytes reads each digit through
 * HexDigitValue, and HexPairs strings together what HexForm gives.
 */
#include "platform/hex_codec.h"

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 16;
}

int HexTextToBytes(const Text& text, uint8_t* out, int capacity)
{
    const int n = text.GetLength();
    int i = 0;
    int k = 0;
    while (i < n && k < capacity) {
        const char c = text[i];
        if (c == ' ') {
            ++i;
            continue;
        }
        if (i + 1 >= n) break;
        const int hi = HexDigitValue(c);
        const int lo = HexDigitValue(text[i + 1]);
        // 16 is outside the digit range and so marks a bad character. Spaces are skipped only
        // between pairs: "5 5" stops here with no byte stored, while "55 A" keeps 0x55.
        if (hi == 16 || lo == 16) break;
        out[k++] = static_cast<uint8_t>(hi * 16 + lo);
        i += 2;
    }
    return k;
}

Text HexForm(uint8_t byte)
{
    static const char kDigits[] = "0123456789ABCDEF";
    const char form[3] = {kDigits[byte >> 4], kDigits[byte & 0x0F], ' '};
    return Text(form, 3);
}

std::string HexPairs(const uint8_t* bytes, size_t count)
{
    std::string text;
    text.reserve(count * 3);
    for (size_t i = 0; i < count; ++i)
        text += HexForm(bytes[i]).bytes();
    if (!text.empty()) text.pop_back(); // the space after the last byte
    return text;
}

Text TextForm(uint8_t byte)
{
    if (byte == 0) return Text();
    const char c = static_cast<char>(byte);
    return Text(&c, 1);
}
