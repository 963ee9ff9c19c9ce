// CP936 <-> UTF-8 through two tables built once from the system's code page
// and the code page's Windows additions.
#include "platform/encoding.h"

#include "platform/system_code_page.h"

#include <cstdint>
#include <vector>

namespace
{

constexpr char32_t kEuro = 0x20AC;
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kLoneByteBase = 0xEF00; // + the byte, 0x81-0xFF
constexpr char32_t kBroken = 0xFFFFFFFF;   // a piece of UTF-8 that is no character

// The user-defined areas, in the order Windows numbers them from U+E000:
// AAA1-AFFE and F8A1-FEFE (94 trail bytes a row), then A140-A7A0 (96 a row).
struct UserArea {
    unsigned firstLead, lastLead, firstTrail, lastTrail;
};
constexpr UserArea kUserAreas[] = {
    {0xAA, 0xAF, 0xA1, 0xFE}, {0xF8, 0xFE, 0xA1, 0xFE}, {0xA1, 0xA7, 0x40, 0xA0}};

// Codes of the page without a character of their own, which Windows numbers
// from U+E766 in code order.
struct CodeRange {
    uint16_t first, last;
};
constexpr CodeRange kUnassigned[] = {{0xA2AB, 0xA2B0}, {0xA2E3, 0xA2E4}, {0xA2EF, 0xA2F0}, {0xA2FD, 0xA2FE},
                                     {0xA4F4, 0xA4FE}, {0xA5F7, 0xA5FE}, {0xA6B9, 0xA6C0}, {0xA6D9, 0xA6DF},
                                     {0xA6EC, 0xA6ED}, {0xA6F3, 0xA6F3}, {0xA6F6, 0xA6FE}, {0xA7C2, 0xA7D0},
                                     {0xA7F2, 0xA7FE}, {0xA896, 0xA8A0}, {0xA8BC, 0xA8BC}, {0xA8BF, 0xA8BF},
                                     {0xA8C1, 0xA8C4}, {0xA8EA, 0xA8FE}, {0xA958, 0xA958}, {0xA95B, 0xA95B},
                                     {0xA95D, 0xA95F}, {0xA989, 0xA995}, {0xA997, 0xA9A3}, {0xA9F0, 0xA9FE},
                                     {0xD7FA, 0xD7FE}, {0xFE50, 0xFE7E}, {0xFE80, 0xFEA0}};
constexpr char32_t kUnassignedBase = 0xE766;

bool IsTrail(unsigned b)
{
    return b >= 0x40 && b <= 0xFE && b != 0x7F;
}

class CodePage
{
  public:
    CodePage() : m_decode(0x10000, 0), m_encode(0x10000, 0)
    {
        Map(0x80, kEuro);
        char32_t next = 0xE000;
        for (const UserArea& a : kUserAreas)
            for (unsigned lead = a.firstLead; lead <= a.lastLead; ++lead)
                for (unsigned trail = a.firstTrail; trail <= a.lastTrail; ++trail)
                    if (IsTrail(trail)) Map(lead << 8 | trail, next++);
        next = kUnassignedBase;
        for (const CodeRange& r : kUnassigned)
            for (unsigned code = r.first; code <= r.last; ++code)
                Map(code, next++);
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                const unsigned code = lead << 8 | trail;
                if (!IsTrail(trail) || m_decode[code] != 0) continue;
                const char16_t c =
                    SystemCp936Character(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
                // A character already taken would not come back as this code:
                // such a code stays two bytes without a character.
                if (c >= 0x80 && m_encode[c] == 0 && !IsLoneByte(c)) Map(code, c);
            }
    }

    // The character of the two bytes, or 0.
    char32_t Pair(unsigned lead, unsigned trail) const { return m_decode[lead << 8 | trail]; }
    // The code of a character (below 0x100: one byte), or 0.
    unsigned Code(char32_t c) const { return c < 0x10000 ? m_encode[c] : 0; }

    static bool IsLoneByte(char32_t c) { return c >= kLoneByteBase + 0x80 && c <= kLoneByteBase + 0xFF; }

  private:
    void Map(unsigned code, char32_t c)
    {
        m_decode[code] = static_cast<char16_t>(c);
        m_encode[c] = static_cast<uint16_t>(code);
    }

    std::vector<char16_t> m_decode; // code -> character
    std::vector<uint16_t> m_encode; // character -> code
};

const CodePage& Page()
{
    static const CodePage page;
    return page;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// One unit of UTF-8 at p (left > 0): its code point and length. A broken
// unit is its longest well-formed start, at least one byte, with c = kBroken,
// so that the bytes after it are still converted.
size_t NextUtf8(const unsigned char* p, size_t left, char32_t& c)
{
    const unsigned char lead = p[0];
    c = kBroken;
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    size_t n = 1;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    }
    size_t i = 1;
    for (; i < n && i < left; ++i) {
        const unsigned char b = p[i];
        const bool fits = i == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
        if (!fits) break;
        value = value << 6 | (b & 0x3F);
    }
    if (n > 1 && i == n) c = value;
    return i;
}

} // namespace

std::string Cp936ToUtf8(std::string_view cp936, LoneBytes lone)
{
    const CodePage& page = Page();
    std::string out;
    out.reserve(cp936.size() + cp936.size() / 2);
    const auto* p = reinterpret_cast<const unsigned char*>(cp936.data());
    const size_t n = cp936.size();
    for (size_t i = 0; i < n;) {
        const unsigned b = p[i];
        char32_t c = b < 0x80 ? b : b == 0x80 ? kEuro : kBroken;
        size_t used = 1;
        if (IsCp936LeadByte(b) && i + 1 < n && IsTrail(p[i + 1])) {
            if (const char32_t pair = page.Pair(b, p[i + 1]); pair != 0) {
                c = pair;
                used = 2;
            }
        }
        if (c == kBroken) c = lone == LoneBytes::Carry ? kLoneByteBase + b : kReplacement;
        AppendUtf8(out, c);
        i += used;
    }
    return out;
}

std::string Utf8ToCp936(std::string_view utf8)
{
    const CodePage& page = Page();
    std::string out;
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = kBroken;
        i += NextUtf8(p + i, utf8.size() - i, c);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (CodePage::IsLoneByte(c)) {
            out += static_cast<char>(c - kLoneByteBase);
        } else if (const unsigned code = page.Code(c); code >= 0x100) {
            out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xFF);
        } else if (code != 0) {
            out += static_cast<char>(code);
        } else {
            out += '?';
        }
    }
    return out;
}

bool IsCp936LeadByte(unsigned char b)
{
    return b >= 0x81 && b <= 0xFE;
}
