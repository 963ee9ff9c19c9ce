/*
 * Counts the frames that arrive in one direction and turns the counts into a summary, printed as
 * text or JSON. Found sorts each frame into damaged, repeated or new, and only new ones add a
 * latency. Summary derives losses, error rate, percentiles and throughput without changing the
 * counter, so it can be called during a test. The class takes no lock, so callers on several
 * threads must hold one.
 */
#include "linktest/link_counts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace linktest
{
namespace
{

// The nearest-rank percentile of sorted values.
double Percentile(const std::vector<double>& sorted, double p)
{
    if (sorted.empty()) return 0;
    // Ranks count from 1: for ten values p 50 gives rank 5, index 4, and p 95 gives 9.5, rounded
    // up to rank 10, index 9. The clamp keeps the index inside the vector.
    const size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

struct Field {
    const char* key;
    std::string value;
};

std::vector<Field> Fields(const DirectionSummary& s)
{
    auto number = [](double v, const char* format) {
        char text[64];
        std::snprintf(text, sizeof text, format, v);
        return std::string(text);
    };
    return {
        {"sent", std::to_string(s.sent)},
        {"received", std::to_string(s.received)},
        {"lost", std::to_string(s.lost)},
        {"corrupted", std::to_string(s.corrupted)},
        {"duplicated", std::to_string(s.duplicated)},
        {"out_of_order", std::to_string(s.outOfOrder)},
        {"per", number(s.per, "%.4f")},
        {"latency_ms_p50", number(s.latencyMsP50, "%.1f")},
        {"latency_ms_p95", number(s.latencyMsP95, "%.1f")},
        {"latency_ms_p99", number(s.latencyMsP99, "%.1f")},
        {"throughput_bps", number(s.throughputBps, "%.0f")},
    };
}

} // namespace

void DirectionCounter::Found(const FoundFrame& frame, uint64_t receiveUs)
{
    if (!frame.good) {
        ++m_corrupted;
        return;
    }
    // insert reports false for a sequence number already held, so a repeat changes neither latency
    // nor order.
    if (!m_seen.insert(frame.sequence).second) {
        ++m_duplicated;
        return;
    }
    // The signed 64-bit comparison lets m_highest start at -1, below every sequence number. After
    // 5, a late 3 counts once and the highest stays 5.
    if (static_cast<int64_t>(frame.sequence) < m_highest) ++m_outOfOrder;
    m_highest = std::max<int64_t>(m_highest, frame.sequence);
    // The subtraction is unsigned and would wrap to a huge value if the send time were the later
    // one.
    m_latencyMs.push_back(receiveUs >= frame.sendUs ? double(receiveUs - frame.sendUs) / 1000.0 : 0.0);
    m_lastReceiveUs = std::max(m_lastReceiveUs, receiveUs);
}

DirectionSummary DirectionCounter::Summary(uint64_t durationUs) const
{
    DirectionSummary s;
    s.sent = m_sent;
    s.received = static_cast<int64_t>(m_seen.size());
    // Damaged pieces can outnumber the missing frames, so they are capped: with 100 sent, 97
    // received and 5 damaged, corrupted is 3 and lost 0.
    s.corrupted = std::min(m_corrupted, std::max<int64_t>(0, m_sent - s.received));
    s.lost = std::max<int64_t>(0, m_sent - s.received - s.corrupted);
    s.duplicated = m_duplicated;
    s.outOfOrder = m_outOfOrder;
    s.per = m_sent > 0 ? double(m_sent - s.received) / double(m_sent) : 0.0;
    std::vector<double> sorted = m_latencyMs;
    std::sort(sorted.begin(), sorted.end());
    s.latencyMsP50 = Percentile(sorted, 50);
    s.latencyMsP95 = Percentile(sorted, 95);
    s.latencyMsP99 = Percentile(sorted, 99);
    // Up to the last good frame: the wait for frames that never came is no link time.
    const uint64_t spanUs = m_lastReceiveUs > 0 ? std::min(durationUs, m_lastReceiveUs) : durationUs;
    // With 97 frames of 32 bytes over 10 s this is 24832 bits / 10, about 2483.
    if (spanUs > 0) s.throughputBps = double(s.received) * m_frameBytes * 8 * 1e6 / double(spanUs);
    return s;
}

std::string SummaryText(const std::string& direction, const DirectionSummary& s)
{
    std::string text = direction;
    for (const Field& f : Fields(s))
        text += std::string(" ") + f.key + "=" + f.value;
    return text;
}

std::string SummaryJson(const DirectionSummary& s)
{
    std::string json = "{";
    for (const Field& f : Fields(s))
        json += std::string(json.size() > 1 ? "," : "") + "\"" + f.key + "\":" + f.value;
    return json + "}";
}

} // namespace linktest
