#include "echo_peer.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

EchoPeer::EchoPeer()
{
    if (m_pty.Ok()) m_thread = std::thread([this] { Run(); });
}

EchoPeer::~EchoPeer()
{
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
}

void EchoPeer::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bytes.clear();
    m_received = 0;
    m_echoed = 0;
}

std::vector<uint8_t> EchoPeer::ReceivedBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes;
}

void EchoPeer::Run()
{
    const int fd = m_pty.Master();
    uint8_t chunk[4096];
    while (!m_stop) {
        pollfd p = {fd, POLLIN, 0};
        // A bounded wait, so that the stop request is seen; POLLHUP while the
        // program has the port closed (between the link's reopens) is waited out.
        if (poll(&p, 1, 50) <= 0 || !(p.revents & POLLIN)) {
            if (p.revents & POLLHUP) poll(nullptr, 0, 10);
            continue;
        }
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) continue;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bytes.insert(m_bytes.end(), chunk, chunk + n);
            m_received += static_cast<uint64_t>(n);
        }
        Echo(fd, chunk, static_cast<size_t>(n));
    }
}

// Writes the bytes back; only what the line took counts as echoed.
void EchoPeer::Echo(int fd, const uint8_t* bytes, size_t count)
{
    size_t done = 0;
    while (done < count && !m_stop) {
        const ssize_t n = write(fd, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            m_echoed += static_cast<uint64_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            pollfd p = {fd, POLLOUT, 0};
            poll(&p, 1, 50);
        }
    }
}
