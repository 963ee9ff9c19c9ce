// The far end of the soak's line: a pseudo-terminal whose master side sends
// back every byte it receives, on a thread of its own, and keeps what it got.
#pragma once

#include "pty.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class EchoPeer
{
  public:
    EchoPeer();
    ~EchoPeer();
    EchoPeer(const EchoPeer&) = delete;
    EchoPeer& operator=(const EchoPeer&) = delete;

    bool Ok() const { return m_pty.Ok(); }
    // The line's name for the program, valid while the peer lives.
    const std::string& DevicePath() const { return m_pty.Name(); }

    // Forgets what arrived so far (the link establishment's probes).
    void Reset();
    uint64_t Received() const { return m_received.load(); }
    uint64_t Echoed() const { return m_echoed.load(); }
    // Every byte that arrived since the last Reset, in order.
    std::vector<uint8_t> ReceivedBytes() const;

  private:
    void Run();
    void Echo(int fd, const uint8_t* bytes, size_t count);

    Pty m_pty;
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_received{0};
    std::atomic<uint64_t> m_echoed{0};
    mutable std::mutex m_mutex;
    std::vector<uint8_t> m_bytes;
    std::thread m_thread;
};
