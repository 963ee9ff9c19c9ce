/*
 * Runs a timed exchange of test frames between two serial lines and counts what arrives. Run
 * starts one thread per line, and the calling thread queues frames on a schedule and wakes the
 * sending end. That end's Serve writes them, and the other end's Serve feeds what it receives
 * through its FrameReader into its counter. One mutex guards the queues, the counters and the
 * failure text. Run joins both threads before it empties the readers and fixes the end time, so
 * full summaries are there once it returns.
 */
#include "linktest/link_test.h"

#include "platform/encoding.h"

#include <cmath>
#include <cstdio>
#include <deque>
#include <thread>
#include <vector>

namespace linktest
{
namespace
{

using Clock = std::chrono::steady_clock;
constexpr auto kSettle = std::chrono::seconds(2);
constexpr auto kProgressEvery = std::chrono::milliseconds(500);
// The longest single sleep while waiting, and so roughly how late a Stop or a failed line is
// noticed.
constexpr auto kStopCheck = std::chrono::milliseconds(20);
constexpr int kMostFrames = 1000000;
constexpr int kLongestIntervalMs = 3600000;

std::string Mhz(double mhz)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f MHz", mhz);
    return text;
}

} // namespace

// One line and what goes through it: the frames it sends, the frames it
// receives (sent by the other end), served by a thread of its own.
struct LinkTest::End {
    End(SerialLine& l, int size) : line(l), counter(size), reader(size) {}
    SerialLine& line;
    // stop ends the thread; writeRequest tells it that toSend has frames.
    LineEvent stop, writeRequest;
    std::deque<std::vector<uint8_t>> toSend; // under m_mutex
    DirectionCounter counter;                // what this end received
    FrameReader reader;                      // its own thread only
    std::thread thread;
};

std::string CheckOptions(const LinkTestOptions& o)
{
    if (o.count < 1 || o.count > kMostFrames) return "--count takes 1-" + std::to_string(kMostFrames) + " frames";
    if (o.size < kMinFrameBytes || o.size > kMaxFrameBytes)
        return "--size takes " + std::to_string(kMinFrameBytes) + "-" + std::to_string(kMaxFrameBytes) + " bytes";
    if (o.intervalMs < 0 || o.intervalMs > kLongestIntervalMs) return "--interval takes 0-3600000 ms";
    return {};
}

std::string CannotHear(const RadioAir& a, const RadioAir& b)
{
    // Compares in whole steps of 0.0001 MHz, so 463.125 becomes 4631250 on both sides and tiny
    // floating-point differences do not matter.
    const bool sameFrequency = std::lround(a.channelMhz * 10000) == std::lround(b.channelMhz * 10000);
    if (sameFrequency && a.airBaud == b.airBaud) return {};
    std::string why = "the radios cannot hear each other: ";
    if (!sameFrequency)
        why += a.port + " is on " + Mhz(a.channelMhz) + ", " + b.port + " on " + Mhz(b.channelMhz);
    if (!sameFrequency && a.airBaud != b.airBaud) why += "; ";
    if (a.airBaud != b.airBaud)
        why += a.port + " has air baud " + std::to_string(a.airBaud) + ", " + b.port + " " +
               std::to_string(b.airBaud);
    return why;
}

std::unique_ptr<SerialLine> OpenTestLine(const std::string& devicePath, int baud)
{
    std::unique_ptr<SerialLine> line = OpenSerialDevice(devicePath);
    LineState state;
    if (!line || !line->SetTimeouts(LineTimeouts{1000, 1000, 1000, 1000, 1000}) || !line->GetState(state))
        return nullptr;
    // Only the rate is changed in the state just read, so the line's other settings stay as the
    // device was opened.
    state.baud = baud;
    if (!line->SetState(state)) return nullptr;
    return line;
}

LinkTest::LinkTest(const LinkTestOptions& options, SerialLine& a, SerialLine& b)
    : m_options(options), m_a(std::make_unique<End>(a, options.size)), m_b(std::make_unique<End>(b, options.size))
{
}

LinkTest::~LinkTest()
{
    // Covers a test destroyed while its threads still run, since destroying a joinable std::thread
    // ends the program. After a finished Run the threads are already joined and this does nothing
    // more.
    for (End* e : {m_a.get(), m_b.get()}) {
        e->stop.Set();
        if (e->thread.joinable()) e->thread.join();
    }
}

uint64_t LinkTest::NowUs() const
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_start).count());
}

void LinkTest::Found(End& to, const std::vector<FoundFrame>& frames)
{
    // Taken before the lock, so waiting for the mutex does not add to the latency. All frames
    // found in one read share this receive time.
    const uint64_t now = NowUs();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const FoundFrame& f : frames)
        to.counter.Found(f, now);
}

// The line's own thread: it alone touches the line while the test runs.
void LinkTest::Serve(End& end)
{
    end.line.SetEventMask(EV_RXCHAR);
    uint8_t buffer[4096];
    for (;;) {
        if (!end.line.ArmEventWait()) break;
        const int ready = end.line.Wait(end.stop, end.writeRequest);
        // A requested stop returns here and records no failure, while the breaks out of this loop
        // lead to the code below it that does.
        if (ready == SerialLine::kStop) return;
        if (ready == SerialLine::kReceived) {
            size_t count = 0;
            if (!end.line.ReadBytes(buffer, sizeof buffer, count)) break;
            Found(end, end.reader.Feed(buffer, count));
            continue;
        }
        // Reset comes before the queue is emptied. A frame queued meanwhile sets the event again;
        // resetting afterwards could erase that signal and leave the frame waiting.
        end.writeRequest.Reset();
        for (;;) {
            std::vector<uint8_t> frame;
            {
                // The lock covers only taking the frame out. Writing happens without it, so a slow
                // line does not hold up the sender or the other end's counting.
                std::lock_guard<std::mutex> lock(m_mutex);
                if (end.toSend.empty()) break;
                frame = std::move(end.toSend.front());
                end.toSend.pop_front();
            }
            if (!end.line.Write(frame.data(), frame.size(), &end.stop)) break;
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Both threads can get here; the first failure is kept.
    if (m_failure.empty()) m_failure = Cp936ToUtf8(LastLineError().text);
}

bool LinkTest::AllAccounted() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const DirectionSummary ab = m_b->counter.Summary(0), ba = m_a->counter.Summary(0);
    // Damaged frames count as arrived, so the wait need not run its full time for them. A
    // direction that sent nothing passes as 0 >= 0.
    return ab.received + ab.corrupted >= ab.sent && ba.received + ba.corrupted >= ba.sent;
}

bool LinkTest::Run(const std::function<void(const LinkProgress&)>& progress)
{
    // Set before the threads start, because they read it through NowUs.
    m_start = Clock::now();
    for (End* e : {m_a.get(), m_b.get()})
        e->thread = std::thread([this, e] { Serve(*e); });

    auto report = [&] {
        if (!progress) return;
        LinkProgress p;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const DirectionSummary ab = m_b->counter.Summary(0), ba = m_a->counter.Summary(0);
            // This assignment puts the members it does not name back to their defaults, so the
            // latencies and missing counts must be filled in after it.
            p = {ab.sent, ab.received, ba.sent, ba.received, static_cast<int64_t>(NowUs() / 1000)};
            p.latencyMsAB = m_b->counter.LastLatencyMs();
            p.latencyMsBA = m_a->counter.LastLatencyMs();
            p.missingAB = m_b->counter.Missing();
            p.missingBA = m_a->counter.Missing();
        }
        // Called after the lock is released, so the callback may call AtoB or BtoA, which take the
        // same mutex.
        progress(p);
    };
    auto failed = [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        return !m_failure.empty();
    };
    auto send = [&](End& from, End& to, uint32_t sequence) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The send time is stamped when the frame is queued, so the latency includes any wait in
        // the queue and the time on the wire.
        from.toSend.push_back(BuildTestFrame(sequence, NowUs(), m_options.size));
        // Counted at the receiving end, under the lock Found also takes, so a frame cannot be
        // counted as received before it is counted as sent.
        to.counter.Sent();
        from.writeRequest.Set();
    };
    // Sleeps until `until` in short steps, so that Stop and a failed line end it soon.
    auto nextReport = Clock::now() + kProgressEvery;
    auto waitUntil = [&](Clock::time_point until) {
        while (!m_stop.load() && !failed()) {
            const auto now = Clock::now();
            if (now >= nextReport) {
                report();
                nextReport = now + kProgressEvery;
            }
            if (now >= until) return true;
            // Both differences are positive here: a report that was due has just moved nextReport
            // ahead, and until has not been reached.
            std::this_thread::sleep_for(std::min<Clock::duration>({until - now, nextReport - now, kStopCheck}));
        }
        return false;
    };

    bool going = true;
    for (int i = 0; i < m_options.count && going; ++i) {
        // Each time is reckoned from the start, not from the previous frame, so delays do not add
        // up: at 100 ms, frame 50 is due at 5000 ms. The product needs 64 bits, as the largest
        // count and interval give about 3.6e12.
        going = waitUntil(m_start + std::chrono::milliseconds(int64_t{i} * m_options.intervalMs));
        if (!going) break;
        send(*m_a, *m_b, static_cast<uint32_t>(i));
        if (m_options.both) send(*m_b, *m_a, static_cast<uint32_t>(i));
    }
    const auto settleEnd = Clock::now() + kSettle;
    while (going && !AllAccounted() && Clock::now() < settleEnd)
        going = waitUntil(std::min(Clock::now() + kStopCheck, settleEnd));

    for (End* e : {m_a.get(), m_b.get()}) {
        e->stop.Set();
        // The reader belongs to the thread until the join; only then may Finish run here and count
        // the leftover bytes as damaged.
        if (e->thread.joinable()) e->thread.join();
        const std::vector<FoundFrame> rest = e->reader.Finish();
        Found(*e, rest);
    }
    m_endUs = NowUs();
    report();
    return !failed();
}

// Each direction is counted by its receiving end, so A to B is read from m_b.
DirectionSummary LinkTest::AtoB() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_b->counter.Summary(m_endUs);
}

DirectionSummary LinkTest::BtoA() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_a->counter.Summary(m_endUs);
}

} // namespace linktest
