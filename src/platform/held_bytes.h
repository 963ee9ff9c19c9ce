// The bytes a serial line has read in bulk and not yet handed out: one-byte
// and batch reads are served from here, oldest first.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class HeldBytes
{
  public:
    size_t Size() const { return m_bytes.size() - m_head; }
    void Clear()
    {
        m_bytes.clear();
        m_head = 0;
    }
    void Append(const uint8_t* bytes, size_t count) { m_bytes.insert(m_bytes.end(), bytes, bytes + count); }
    // Moves up to capacity bytes to out; returns how many.
    size_t Take(uint8_t* out, size_t capacity)
    {
        const size_t count = std::min(capacity, Size());
        std::memcpy(out, m_bytes.data() + m_head, count);
        m_head += count;
        if (m_head == m_bytes.size()) Clear();
        return count;
    }

  private:
    std::vector<uint8_t> m_bytes;
    size_t m_head = 0;
};
