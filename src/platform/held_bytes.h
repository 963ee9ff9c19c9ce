// The bytes a serial line has read in bulk and not yet handed out: one-byte
// and batch reads are served from here, oldest first. Each read keeps the
// time it returned, so a batch taken out says when its bytes arrived.
#pragma once

#include "platform/monotonic_time.h"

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
        m_reads.clear();
        m_read = 0;
    }
    void Append(const uint8_t* bytes, size_t count, MonotonicTime arrival = MonotonicClockNow())
    {
        if (count == 0) return;
        m_bytes.insert(m_bytes.end(), bytes, bytes + count);
        m_reads.push_back({m_bytes.size(), arrival});
    }
    // Moves up to capacity bytes of the oldest read to out and gives the time
    // that read returned; returns how many.
    size_t Take(uint8_t* out, size_t capacity, MonotonicTime& arrival)
    {
        if (Size() == 0) return 0;
        const Read& read = m_reads[m_read];
        const size_t count = std::min(capacity, read.end - m_head);
        arrival = read.arrival;
        std::memcpy(out, m_bytes.data() + m_head, count);
        m_head += count;
        if (m_head == read.end) ++m_read;
        if (m_head == m_bytes.size()) Clear();
        return count;
    }

    // The reads appended since Size() was `from` all came at `arrival`.
    void RestampNewest(size_t from, MonotonicTime arrival)
    {
        const size_t start = m_head + from;
        for (size_t i = m_reads.size(); i > m_read && m_reads[i - 1].end > start; --i)
            m_reads[i - 1].arrival = arrival;
    }

  private:
    struct Read {
        size_t end; // offset in m_bytes just past this read's bytes
        MonotonicTime arrival;
    };
    std::vector<uint8_t> m_bytes;
    size_t m_head = 0;
    std::vector<Read> m_reads;
    size_t m_read = 0; // the oldest read not yet taken out whole
};
