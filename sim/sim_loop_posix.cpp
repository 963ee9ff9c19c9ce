#include "sim_loop.h"

#include "wire_trace.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

struct Pending {
    Clock::time_point due;
    std::vector<uint8_t> bytes;
};

class Simulator
{
  public:
    Simulator(SimLine& line, RadioModel& radio, std::FILE* trace)
        : m_line(line), m_radio(radio), m_trace(trace), m_start(Clock::now())
    {
    }

    int Run(int stopFd)
    {
        for (;;) {
            pollfd fds[2] = {{stopFd, POLLIN, 0}, {m_line.Fd(), POLLIN, 0}};
            const int n = poll(fds, 2, TimeoutMs());
            if (n < 0 && errno != EINTR) return Fail("poll");
            if (fds[0].revents != 0) return 0;
            if (fds[1].revents & POLLIN) {
                if (!ReadChunk()) return 1;
            } else if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) {
                return Fail("line gone");
            }
            if (!SendDue()) return 1;
        }
    }

  private:
    int TimeoutMs() const
    {
        if (m_pending.empty()) return -1;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_pending.front().due - Clock::now());
        return left.count() <= 0 ? 0 : static_cast<int>(left.count()) + 1;
    }

    int64_t Ms() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_start).count();
    }

    void Trace(bool received, const uint8_t* bytes, size_t count)
    {
        if (m_trace == nullptr) return;
        const std::string line = TraceLine(Ms(), received, bytes, count);
        std::fputs(line.c_str(), m_trace);
        std::fflush(m_trace);
    }

    bool ReadChunk()
    {
        uint8_t buf[4096];
        const ssize_t n = read(m_line.Fd(), buf, sizeof buf);
        if (n < 0) return errno == EAGAIN || errno == EINTR || (Fail("read"), false);
        if (n == 0) return true;
        // The program may have changed the speed since the last chunk.
        const int speed = m_line.LineSpeed();
        Trace(true, buf, static_cast<size_t>(n));
        const Clock::time_point now = Clock::now();
        for (RadioModel::Reply& r : m_radio.Receive(buf, static_cast<size_t>(n), speed, Ms())) {
            Pending p{now + std::chrono::milliseconds(r.delayMs), std::move(r.bytes)};
            auto at = m_pending.end();
            while (at != m_pending.begin() && std::prev(at)->due > p.due)
                --at;
            m_pending.insert(at, std::move(p));
        }
        return true;
    }

    bool SendDue()
    {
        while (!m_pending.empty() && m_pending.front().due <= Clock::now()) {
            Pending p = std::move(m_pending.front());
            m_pending.pop_front();
            if (!WriteAll(p.bytes)) return false;
            Trace(false, p.bytes.data(), p.bytes.size());
            // A baud change takes effect once its acknowledgement is out.
            if (m_pending.empty()) m_line.SetOwnSpeed(m_radio.SerialBaud());
        }
        return true;
    }

    bool WriteAll(const std::vector<uint8_t>& bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(m_line.Fd(), bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) {
                // Nobody reads the line: wait a little, then drop the rest
                // rather than stall the radio.
                pollfd out{m_line.Fd(), POLLOUT, 0};
                if (poll(&out, 1, 1000) <= 0) return true;
                continue;
            }
            return Fail("write"), false;
        }
        return true;
    }

    int Fail(const char* what)
    {
        std::fprintf(stderr, "k360sim: %s: %s\n", what, std::strerror(errno));
        return 1;
    }

    SimLine& m_line;
    RadioModel& m_radio;
    std::FILE* m_trace;
    Clock::time_point m_start;
    std::deque<Pending> m_pending;
};

} // namespace

int RunSimulator(SimLine& line, RadioModel& radio, int stopFd, std::FILE* trace)
{
    return Simulator(line, radio, trace).Run(stopFd);
}
