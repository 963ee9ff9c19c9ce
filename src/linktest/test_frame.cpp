/*
 * Builds test frames and finds them again in a byte stream that may be cut, damaged or mixed with
 * noise. BuildTestFrame and Check must agree on the layout, which both take from the digit
 * constants. FrameReader keeps incomplete bytes from one Feed to the next, reports each checked
 * frame in order and turns skipped bytes into an estimated number of damaged frames. Finish has to
 * be called once at the end, or the bytes still held go uncounted.
 */
#include "linktest/test_frame.h"

#include <algorithm>
#include <array>

namespace linktest
{
namespace
{

constexpr uint8_t kStart = '<';
constexpr uint8_t kEnd = '>';
constexpr size_t kSequenceDigits = 8, kTimeDigits = 12, kCheckDigits = 8;
constexpr size_t kHeadBytes = 1 + kSequenceDigits + kTimeDigits;

uint32_t Crc32(const uint8_t* bytes, size_t count)
{
    // Built on the first call only; C++ makes this initialization happen once even when two
    // threads arrive together.
    static const std::array<uint32_t, 256> kTable = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i)
        crc = kTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void PutHex(std::vector<uint8_t>& out, uint64_t value, size_t digits)
{
    static const char kDigits[] = "0123456789ABCDEF";
    // Writes the highest digit first and fills up with zeros. The test comes before the decrement,
    // so the unsigned index ends at 0 without wrapping.
    for (size_t i = digits; i-- > 0;)
        out.push_back(static_cast<uint8_t>(kDigits[(value >> (4 * i)) & 0xF]));
}

bool GetHex(const uint8_t* text, size_t digits, uint64_t& value)
{
    value = 0;
    for (size_t i = 0; i < digits; ++i) {
        const uint8_t c = text[i];
        // Only capitals are accepted, as PutHex writes them, so a payload letter never reads as a
        // digit.
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return false;
        value = value << 4 | static_cast<uint64_t>(d);
    }
    return true;
}

// A whole frame at the start of bytes, checked.
FoundFrame Check(const uint8_t* f, size_t size)
{
    FoundFrame found;
    uint64_t sequence = 0, sendUs = 0, check = 0;
    // In a 32-byte frame the check digits start at 23, and the CRC covers the 22 bytes from 1 to
    // 22. The caller must have size bytes ready.
    const size_t checkAt = size - 1 - kCheckDigits;
    if (f[size - 1] != kEnd || !GetHex(f + 1, kSequenceDigits, sequence) ||
        !GetHex(f + 1 + kSequenceDigits, kTimeDigits, sendUs) || !GetHex(f + checkAt, kCheckDigits, check) ||
        Crc32(f + 1, checkAt - 1) != check)
        return found;
    found.good = true;
    found.sequence = static_cast<uint32_t>(sequence);
    found.sendUs = sendUs;
    return found;
}

} // namespace

std::vector<uint8_t> BuildTestFrame(uint32_t sequence, uint64_t sendUs, int size)
{
    const size_t total = static_cast<size_t>(std::clamp(size, kMinFrameBytes, kMaxFrameBytes));
    std::vector<uint8_t> f{kStart};
    PutHex(f, sequence, kSequenceDigits);
    PutHex(f, sendUs & 0xFFFFFFFFFFFFull, kTimeDigits);
    // At size 32 the head takes 21 bytes and the end 9, which leaves two letters: "de" for
    // sequence 3. At the minimum of 30 there are none.
    for (size_t i = 0; f.size() < total - 1 - kCheckDigits; ++i)
        f.push_back(static_cast<uint8_t>('a' + (sequence + i) % 26));
    PutHex(f, Crc32(f.data() + 1, f.size() - 1), kCheckDigits);
    f.push_back(kEnd);
    return f;
}

// Half a frame's length is enough to count as one. At size 32, 10 skipped bytes give none, 40 give
// one and 50 give two. Any remainder is dropped by the callers, which then set m_skipped to 0.
void FrameReader::CountSkipped(std::vector<FoundFrame>& out)
{
    // A frame whose start was damaged leaves about a frame's length behind.
    for (; m_skipped >= m_size / 2; m_skipped = m_skipped > m_size ? m_skipped - m_size : 0)
        out.push_back({});
}

std::vector<FoundFrame> FrameReader::Feed(const uint8_t* bytes, size_t count)
{
    std::vector<FoundFrame> out;
    m_held.insert(m_held.end(), bytes, bytes + count);
    size_t at = 0;
    while (at < m_held.size()) {
        if (m_held[at] != kStart) {
            ++at;
            ++m_skipped;
            continue;
        }
        // The rest may still be on its way, so these bytes stay in m_held for the next Feed.
        if (m_held.size() - at < m_size) break;
        const FoundFrame found = Check(m_held.data() + at, m_size);
        if (found.good) {
            // Damaged frames from the skipped bytes go out before the good one, in order of
            // arrival.
            CountSkipped(out);
            m_skipped = 0;
            out.push_back(found);
            at += m_size;
        } else if (std::find(m_held.begin() + at + 1, m_held.begin() + at + m_size, kStart) !=
                   m_held.begin() + at + m_size) {
            // A start inside it: this was a part of a frame, the next may be whole.
            ++at;
            ++m_skipped;
        } else {
            // With no other start inside, the whole length is taken as a single damaged frame.
            CountSkipped(out);
            m_skipped = 0;
            out.push_back({});
            at += m_size;
        }
    }
    m_held.erase(m_held.begin(), m_held.begin() + static_cast<std::ptrdiff_t>(at));
    return out;
}

std::vector<FoundFrame> FrameReader::Finish()
{
    std::vector<FoundFrame> out;
    m_skipped += m_held.size();
    m_held.clear();
    // Raised to half a frame so that even one leftover byte is reported as a damaged frame.
    if (m_skipped > 0) m_skipped = std::max(m_skipped, m_size / 2);
    CountSkipped(out);
    m_skipped = 0;
    return out;
}

} // namespace linktest
