/*
 * Decides when a burst reaches the other radio and in what state. Send queues it behind the
 * sender's previous burst, tests in turn whether it is unheard, lost, faded or damaged, and
 * tallies the outcome per sender. Both directions draw from one random generator, so repeating a
 * run takes the same calls in the same order.
 */
#include "air.h"

#include <algorithm>

Air::Air(const AirOptions& options) : m_options(options), m_random(options.seed) {}

int64_t Air::AirTimeMs(size_t bytes, int airBaud)
{
    if (airBaud <= 0) return 0;
    const int64_t bits = static_cast<int64_t>(bytes) * 8;
    // Rounds up to a whole millisecond: 10 bytes at 9600 are 80 bits, and (80000 + 9599) / 9600
    // gives 9 where plain division gives 8.
    return (bits * 1000 + airBaud - 1) / airBaud;
}

bool Air::InFade(int64_t startMs, int64_t endMs) const
{
    const int64_t period = m_options.fadePeriodMs;
    if (period <= 0 || m_options.fadeMs <= 0) return false;
    // A burst that is on the air at any moment of a fade is lost.
    if (startMs % period < m_options.fadeMs) return true;
    // The start lies past its own period's fade, so only the next one can be hit: with a period of
    // 1000 and a fade of 100, 950 to 1000 overlaps and 950 to 999 does not.
    return endMs / period > startMs / period;
}

AirBurst Air::Send(int from, std::vector<uint8_t> bytes, int64_t nowMs, int airBaud, bool heard)
{
    AirCounts& counts = m_counts[from];
    ++counts.bursts;
    AirBurst burst;
    const int64_t start = std::max(nowMs, m_freeAtMs[from]);
    const int64_t end = start + AirTimeMs(bytes.size(), airBaud);
    // An unheard or lost burst still takes up its sender's air time.
    m_freeAtMs[from] = end;
    burst.arriveMs = end + m_options.delayMs;

    // Every burst draws the same numbers whatever its fate, so a seed gives the
    // same losses whatever else changes.
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    const bool dropped = chance(m_random) < m_options.lossProbability;
    if (!heard) {
        burst.fate = BurstFate::Unheard;
        ++counts.unheard;
        return burst;
    }
    if (dropped) {
        burst.fate = BurstFate::Lost;
        ++counts.lost;
        return burst;
    }
    if (InFade(start, end)) {
        burst.fate = BurstFate::Faded;
        ++counts.faded;
        return burst;
    }
    if (m_options.bitErrorRate > 0) {
        for (uint8_t& b : bytes)
            for (int bit = 0; bit < 8; ++bit)
                if (chance(m_random) < m_options.bitErrorRate) {
                    b = static_cast<uint8_t>(b ^ (1u << bit));
                    ++burst.flippedBits;
                }
    }
    if (burst.flippedBits > 0) ++counts.damaged;
    counts.flippedBits += burst.flippedBits;
    ++counts.delivered;
    burst.bytes = std::move(bytes);
    return burst;
}
