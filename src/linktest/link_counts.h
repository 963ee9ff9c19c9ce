// What a link test counts in one direction, and its summary.
#pragma once

#include "linktest/test_frame.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace linktest
{

struct DirectionSummary {
    int64_t sent = 0;
    int64_t received = 0;  // good frames, each sequence number once
    int64_t lost = 0;      // sent, and neither received nor arrived damaged
    int64_t corrupted = 0; // arrived damaged
    int64_t duplicated = 0;
    int64_t outOfOrder = 0; // received after one sent later than it
    double per = 0;         // packet error rate: the share of sent frames not received
    double latencyMsP50 = 0, latencyMsP95 = 0, latencyMsP99 = 0;
    double throughputBps = 0; // bits of good frames a second, over the test's time
};

class DirectionCounter
{
  public:
    explicit DirectionCounter(int frameBytes) : m_frameBytes(frameBytes) {}
    void Sent() { ++m_sent; }
    void Found(const FoundFrame& frame, uint64_t receiveUs);
    // durationUs: from the first frame sent (time 0) to the end of the test;
    // the throughput counts up to the last good frame within it.
    DirectionSummary Summary(uint64_t durationUs) const;
    // While the test runs: the latency of the newest good frame, and the
    // frames below the highest received that have not come (lost, or late).
    double LastLatencyMs() const { return m_latencyMs.empty() ? 0 : m_latencyMs.back(); }
    int64_t Missing() const { return m_highest + 1 - static_cast<int64_t>(m_seen.size()); }

  private:
    int m_frameBytes;
    int64_t m_sent = 0, m_corrupted = 0, m_duplicated = 0, m_outOfOrder = 0;
    std::set<uint32_t> m_seen;
    int64_t m_highest = -1;
    std::vector<double> m_latencyMs;
    uint64_t m_lastReceiveUs = 0;
};

// "A->B sent=100 received=97 lost=2 corrupted=1 ... throughput_bps=2483"
std::string SummaryText(const std::string& direction, const DirectionSummary& s);
// {"sent":100,"received":97,...}: the keys sent received lost corrupted
// duplicated out_of_order per latency_ms_p50 latency_ms_p95 latency_ms_p99 throughput_bps.
std::string SummaryJson(const DirectionSummary& s);

} // namespace linktest
