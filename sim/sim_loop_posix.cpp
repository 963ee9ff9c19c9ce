/*
 * Drives one or two radio models from a single poll loop. Each turn waits for input, the stop
 * descriptor or the next deadline, then feeds received bytes to the radios, lets them give up on
 * stale input, and writes out whatever is due. Each Station has its own queue ordered by due time,
 * which holds the radio's replies and, in a pair, the bursts that reach it through the air. The
 * radios and the air count in milliseconds since m_start, while the queues hold steady-clock
 * points, so times are converted on the way in.
 */
#include "sim_loop.h"

#include "channel_field.h"
#include "wire_trace.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// Bytes to be written to one station's line, not before due.
struct Pending {
    Clock::time_point due;
    std::vector<uint8_t> bytes;
    bool reply = true; // a reply of its own radio (false: data from the air)
};

// One radio on its line: what it received, what it still has to send.
struct Station {
    // Both are references, so line and radio must outlive the Simulator.
    SimLine& line;
    RadioModel& radio;
    const char* name; // "" alone; "A " or "B " in a pair
    std::deque<Pending> pending;
};

int AirBaudOf(const RadioModel& radio)
{
    // Any code other than kAirBaud19200 counts as 9600.
    return radio.State().airBaudCode == kAirBaud19200 ? 19200 : 9600;
}

// Both on the same frequency (the current channel's) and the same air rate.
bool HearEachOther(const RadioModel& a, const RadioModel& b)
{
    // Channel numbers need not agree: A on channel 1 and B on channel 3 hear each other if both
    // channels hold the same frequency step.
    return StepOfField(a.Field(a.Channel())) == StepOfField(b.Field(b.Channel())) &&
           a.State().airBaudCode == b.State().airBaudCode;
}

const char* FateText(BurstFate fate)
{
    switch (fate) {
    case BurstFate::Delivered:
        return "delivered";
    case BurstFate::Lost:
        return "lost";
    case BurstFate::Faded:
        return "faded";
    case BurstFate::Unheard:
        return "unheard";
    }
    return "";
}

// With an Air there must be exactly two stations, since Broadcast finds the other one as 1 - from.
// Without one, nothing passes between stations.
class Simulator
{
  public:
    Simulator(std::vector<Station> stations, Air* air, std::FILE* trace)
        : m_stations(std::move(stations)), m_air(air), m_trace(trace), m_start(Clock::now())
    {
    }

    int Run(int stopFd)
    {
        for (;;) {
            // Slot 0 is the stop descriptor, so station i is found at fds[i + 1].
            std::vector<pollfd> fds{{stopFd, POLLIN, 0}};
            for (const Station& s : m_stations)
                fds.push_back({s.line.Fd(), POLLIN, 0});
            const int n = poll(fds.data(), fds.size(), TimeoutMs());
            // An interrupted poll leaves every revents at 0; the turn then goes on with the timed
            // work only.
            if (n < 0 && errno != EINTR) return Fail("poll");
            // A stop wins over everything else in the turn, and replies still queued are not sent.
            if (fds[0].revents != 0) return 0;
            for (size_t i = 0; i < m_stations.size(); ++i) {
                const short revents = fds[i + 1].revents;
                // Input is tested before the error flags, so bytes that arrived ahead of a hang-up
                // are still read.
                if (revents & POLLIN) {
                    if (!ReadChunk(i)) return 1;
                } else if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
                    return Fail("line gone");
                }
            }
            // Comes after reading, so bytes already here reach the radio before it gives up, and
            // before SendDue, so a burst released now can still go out in this turn.
            GiveUpStale();
            for (Station& s : m_stations)
                if (!SendDue(s)) return 1;
        }
    }

  private:
    // Milliseconds until the earliest deadline of any station: -1 (wait without limit) when there
    // is none, 0 when it has passed.
    int TimeoutMs() const
    {
        std::optional<Clock::time_point> next;
        auto consider = [&](Clock::time_point t) {
            if (!next || t < *next) next = t;
        };
        for (const Station& s : m_stations) {
            // Queue() keeps the earliest entry in front, so the first one is enough.
            if (!s.pending.empty()) consider(s.pending.front().due);
            if (const std::optional<int64_t> at = s.radio.GiveUpAtMs()) consider(m_start + std::chrono::milliseconds(*at));
        }
        if (!next) return -1;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*next - Clock::now());
        // The cast cuts off fractions: 2.7 ms left becomes 2, and the added 1 makes poll wait 3
        // rather than wake too early.
        return left.count() <= 0 ? 0 : static_cast<int>(left.count()) + 1;
    }

    int64_t Ms() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_start).count();
    }

    void TraceText(const std::string& line)
    {
        if (m_trace == nullptr) return;
        std::fputs(line.c_str(), m_trace);
        std::fflush(m_trace);
    }

    void Trace(const Station& s, bool received, const uint8_t* bytes, size_t count)
    {
        if (m_trace == nullptr) return;
        std::string line = TraceLine(Ms(), received, bytes, count);
        // The name goes in after the time: "t+12 RX 0E" becomes "t+12 A RX 0E".
        if (*s.name != '\0') line.insert(line.find(' ') + 1, s.name);
        TraceText(line);
    }

    // Searches from the back and stops behind entries with the same due time, so equal ones leave
    // in the order they came. With 10, 20, 20 queued, a new 20 goes last and a 15 goes second.
    static void Queue(Station& s, Pending p)
    {
        auto at = s.pending.end();
        while (at != s.pending.begin() && std::prev(at)->due > p.due)
            --at;
        s.pending.insert(at, std::move(p));
    }

    // Returns false only on a real read error. Bytes beyond the buffer stay on the line, and the
    // next poll reports them again.
    bool ReadChunk(size_t index)
    {
        Station& s = m_stations[index];
        uint8_t buf[4096];
        const ssize_t n = read(s.line.Fd(), buf, sizeof buf);
        if (n < 0) return errno == EAGAIN || errno == EINTR || (Fail("read"), false);
        if (n == 0) return true;
        // The program may have changed the speed since the last chunk.
        const int speed = s.line.LineSpeed();
        Trace(s, true, buf, static_cast<size_t>(n));
        // All replies to one chunk are timed from this one moment, so delays of 0 and 600 ms stay
        // 600 ms apart.
        const Clock::time_point now = Clock::now();
        for (RadioModel::Reply& r : s.radio.Receive(buf, static_cast<size_t>(n), speed, Ms()))
            Queue(s, {now + std::chrono::milliseconds(r.delayMs), std::move(r.bytes), true});
        Broadcast(index);
        return true;
    }

    // The data the radio passed through goes on the air as one burst.
    void Broadcast(size_t from)
    {
        if (m_air == nullptr) return;
        Station& s = m_stations[from];
        std::vector<uint8_t> data = s.radio.TakeAirData();
        if (data.empty()) return;
        Station& other = m_stations[1 - from];
        // Taken now because data is moved into Send() below, while the trace still needs the size.
        const size_t bytes = data.size();
        const int64_t now = Ms();
        AirBurst burst = m_air->Send(static_cast<int>(from), std::move(data), now, AirBaudOf(s.radio),
                                     HearEachOther(s.radio, other.radio));
        TraceText("t+" + std::to_string(now) + " air " + s.name + "-> " + other.name + std::to_string(bytes) +
                  " bytes " + FateText(burst.fate) +
                  (burst.fate == BurstFate::Delivered
                       ? " at t+" + std::to_string(burst.arriveMs) + " flipped " + std::to_string(burst.flippedBits)
                       : std::string()) +
                  "\n");
        // Bursts that did not arrive are traced above but put nothing in the other station's
        // queue.
        if (burst.fate != BurstFate::Delivered) return;
        Queue(other, {m_start + std::chrono::milliseconds(burst.arriveMs), std::move(burst.bytes), false});
    }

    void GiveUpStale()
    {
        for (size_t i = 0; i < m_stations.size(); ++i) {
            m_stations[i].radio.Idle(Ms());
            Broadcast(i);
        }
    }

    bool SendDue(Station& s)
    {
        while (!s.pending.empty() && s.pending.front().due <= Clock::now()) {
            Pending p = std::move(s.pending.front());
            // Removed before writing, so the check for further replies below sees only what is
            // still waiting.
            s.pending.pop_front();
            if (!WriteAll(s, p.bytes)) return false;
            // With two replies queued the speed changes after the second. Data from the air
            // neither triggers the change nor holds it back.
            Trace(s, false, p.bytes.data(), p.bytes.size());
            // A baud change takes effect once its acknowledgement is out.
            if (p.reply && std::none_of(s.pending.begin(), s.pending.end(), [](const Pending& q) { return q.reply; }))
                s.line.SetOwnSpeed(s.radio.SerialBaud());
        }
        return true;
    }

    // Returns true also when the rest was dropped; false means that the line failed.
    bool WriteAll(Station& s, const std::vector<uint8_t>& bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(s.line.Fd(), bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                // A write may take only a part: of 10 bytes 6 may go, and the next round offers
                // the remaining 4.
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) {
                // Nobody reads the line: wait a little, then drop the rest
                // rather than stall the radio.
                pollfd out{s.line.Fd(), POLLOUT, 0};
                if (poll(&out, 1, 1000) <= 0) return true;
                continue;
            }
            return Fail("write"), false;
        }
        return true;
    }

    // Returns 1 so that Run can pass it on as its result; the bool functions use it in a comma
    // expression that yields false.
    int Fail(const char* what)
    {
        std::fprintf(stderr, "k360sim: %s: %s\n", what, std::strerror(errno));
        return 1;
    }

    std::vector<Station> m_stations;
    Air* m_air;
    std::FILE* m_trace;
    Clock::time_point m_start;
};

void PrintAirSummary(const Air& air, std::FILE* out)
{
    // The index is the sending station's, the same one Broadcast gives to Send(): 0 is A, 1 is B.
    for (int from = 0; from < 2; ++from) {
        const AirCounts& c = air.Counts(from);
        std::fprintf(out,
                     "air %s: bursts=%lld delivered=%lld lost=%lld faded=%lld unheard=%lld damaged=%lld "
                     "flipped_bits=%lld\n",
                     from == 0 ? "A->B" : "B->A", static_cast<long long>(c.bursts),
                     static_cast<long long>(c.delivered), static_cast<long long>(c.lost),
                     static_cast<long long>(c.faded), static_cast<long long>(c.unheard),
                     static_cast<long long>(c.damaged), static_cast<long long>(c.flippedBits));
    }
    std::fflush(out);
}

} // namespace

int RunSimulator(SimLine& line, RadioModel& radio, int stopFd, std::FILE* trace)
{
    return Simulator({Station{line, radio, "", {}}}, nullptr, trace).Run(stopFd);
}

int RunPair(SimLine& lineA, RadioModel& radioA, SimLine& lineB, RadioModel& radioB, Air& air, int stopFd,
            std::FILE* trace, std::FILE* summary)
{
    // Set before the loop starts, so that the first bytes received are already treated this way.
    radioA.SetPassThrough(true);
    radioB.SetPassThrough(true);
    const int rc =
        Simulator({Station{lineA, radioA, "A ", {}}, Station{lineB, radioB, "B ", {}}}, &air, trace).Run(stopFd);
    // Printed after a line failure as well as after a stop.
    if (summary != nullptr) PrintAirSummary(air, summary);
    return rc;
}
