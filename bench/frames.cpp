// Where frames end: the real dialog on the Qt host, offscreen, on COM1, a
// pseudo-terminal whose other side sends 8-byte bursts at a known gap. A gap
// of 50 ms or more must start a new frame, a shorter one must not, however
// busy the GUI thread is. The dialog's 接收帧数 counter, read after the last
// burst's frame has ended, gives the fraction of gaps that split frames.
//
// Idle, then with the CPU loaded by the benchmark itself: the whole process
// on two cores with four busy workers beside the program's own threads. The
// peer thread that sends the bursts runs at a real-time priority when the
// system allows it (then the gaps it makes stay exact under the load), and
// says so. For comparison, the same bursts go to a second pseudo-terminal
// read by a plain reader (one thread blocked in read, stamping each read),
// judged by the same rule.
//
// The last line is the summary (fractions of gaps that started a frame):
//   frames: split_at_48=A split_at_50=B split_at_52=C split_at_55=D
//           loaded_split_at_52=E loaded_split_at_55=F
//           plain_reader_split_at_48=.. plain_reader_split_at_50=..
//           plain_reader_split_at_52=.. plain_reader_split_at_55=..
//           plain_reader_loaded_split_at_52=G plain_reader_loaded_split_at_55=H
// The plain reader's figures say how exactly the system itself passes the
// bytes on (on a busy machine even an idle reader sees them late now and then).
#include "app/config_app.h"
#include "dialog_session.h"

#include <QCoreApplication>

#include <algorithm>
#include <fcntl.h>
#include <mutex>
#include <termios.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr const char* kName = "frames";
constexpr int kBursts = 100;
constexpr int kBurstBytes = 8;
constexpr int kLoadWorkers = 4;

using Clock = std::chrono::steady_clock;

// Busy threads on the process's cores while alive.
class Load
{
  public:
    Load()
    {
        for (int i = 0; i < kLoadWorkers; ++i)
            m_workers.emplace_back([this] {
                volatile unsigned long spin = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
    }
    ~Load()
    {
        m_stop = true;
        for (std::thread& t : m_workers)
            t.join();
    }

  private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_workers;
};

bool RealTimePriority()
{
    sched_param param{};
    param.sched_priority = 10;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

void SleepUntil(Clock::time_point t)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
    }
}

// A thread blocked in poll and read on the slave side of a pty of its own,
// stamping each read as it returns.
class PlainReader
{
  public:
    explicit PlainReader(Pty& pty)
    {
        m_fd = open(pty.Name().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios t{};
        if (m_fd < 0 || tcgetattr(m_fd, &t) != 0) bench::Fail(kName, "the plain reader has no line");
        cfmakeraw(&t);
        tcsetattr(m_fd, TCSANOW, &t);
        m_thread = std::thread([this] { Read(); });
    }
    ~PlainReader()
    {
        m_stop = true;
        m_thread.join();
        close(m_fd);
    }
    // Fraction of gaps of 50 ms or more between the reads since the last call.
    double TakeSplit(int bursts)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int splits = 0;
        for (size_t i = 1; i < m_reads.size(); ++i)
            splits += m_reads[i] - m_reads[i - 1] >= std::chrono::milliseconds(50);
        m_reads.clear();
        return double(splits) / (bursts - 1);
    }

  private:
    void Read()
    {
        while (!m_stop) {
            pollfd p = {m_fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            uint8_t chunk[4096];
            if (read(m_fd, chunk, sizeof chunk) <= 0) continue;
            const auto now = Clock::now();
            std::lock_guard<std::mutex> lock(m_mutex);
            m_reads.push_back(now);
        }
    }
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<Clock::time_point> m_reads;
    std::thread m_thread;
};

struct Gaps {
    double split = 0;        // fraction of gaps that started a new frame
    double worstMissMs = 0;  // the peer's own lateness, worst burst
};

bool g_realTime = false;

// kBursts bursts, each gap ms after the one before.
Gaps Measure(QtHost& host, Pty& pty, int gapMs, Pty& plain)
{
    bench::Click(kName, host, IDC_CLEAR_RX);
    bench::Click(kName, host, IDC_CLEAR_COUNTERS);
    const std::vector<uint8_t> burst(kBurstBytes, 0x5A);
    double worstMiss = 0;
    std::thread peer([&] {
        g_realTime = RealTimePriority();
        const auto start = Clock::now() + std::chrono::milliseconds(20);
        for (int i = 0; i < kBursts; ++i) {
            const auto due = start + std::chrono::milliseconds(gapMs) * i;
            SleepUntil(due);
            worstMiss = std::max(worstMiss, std::chrono::duration<double, std::milli>(Clock::now() - due).count());
            pty.Send(burst);
            plain.Send(burst);
        }
    });
    const Text all = FormatText("%d", kBursts * kBurstBytes);
    const bool shown = bench::RunUntil([&] { return host.GetWindowText(IDC_RX_BYTES) == all; }, 60000);
    peer.join();
    if (!shown) bench::Fail(kName, "not every burst was counted");
    // The bytes of a frame that runs on are counted as it is shown: its end
    // comes 50 ms after the last burst.
    const auto ended = Clock::now() + std::chrono::milliseconds(120);
    bench::RunUntil([&] { return Clock::now() >= ended; }, 1000);
    const int frames = std::atoi(host.GetWindowText(IDC_RX_FRAMES).c_str());
    return {double(frames - 1) / (kBursts - 1), worstMiss};
}

} // namespace

int main(int argc, char** argv)
{
    Pty pty, plainPty;
    bench::ProgramFolder folder(kName, pty);
    PlainReader plain(plainPty);
    QtHost host(argc, argv);
    double idle[4] = {}, loaded[2] = {}, plainIdle[4] = {}, plainLoaded[2] = {};
    const int gaps[4] = {48, 50, 52, 55};
    host.SetShownHook([&](QtHost& h) {
        bench::OpenWithLink(kName, h, pty);
        h.SetCheck(IDC_AUTO_CLEAR, 1);
        h.SetCheck(IDC_TEXT_DISPLAY, 0);
        for (int i = 0; i < 4; ++i) {
            const Gaps g = Measure(h, pty, gaps[i], plainPty);
            idle[i] = g.split;
            plainIdle[i] = plain.TakeSplit(kBursts);
            std::printf("idle, gap %d ms: %.2f split, plain reader %.2f (peer late by %.2f ms at worst)\n",
                        gaps[i], g.split, plainIdle[i], g.worstMissMs);
        }
        cpu_set_t two;
        CPU_ZERO(&two);
        CPU_SET(0, &two);
        CPU_SET(1, &two);
        // Every thread of the process, the program's and the load's, on two cores.
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
            sched_setaffinity(std::stoi(entry.path().filename().string()), sizeof two, &two);
        {
            Load load;
            for (int i = 0; i < 2; ++i) {
                const Gaps g = Measure(h, pty, gaps[2 + i], plainPty);
                loaded[i] = g.split;
                plainLoaded[i] = plain.TakeSplit(kBursts);
                std::printf("loaded, gap %d ms: %.2f split, plain reader %.2f (peer late by %.2f ms at worst)\n",
                            gaps[2 + i], g.split, plainLoaded[i], g.worstMissMs);
            }
        }
        std::printf("the peer ran %s\n", g_realTime ? "at a real-time priority" : "at normal priority");
        h.CloseWindow();
    });
    CConfigApp app(host);
    app.InitInstance();
    std::printf("frames: split_at_48=%.2f split_at_50=%.2f split_at_52=%.2f split_at_55=%.2f "
                "loaded_split_at_52=%.2f loaded_split_at_55=%.2f plain_reader_split_at_48=%.2f "
                "plain_reader_split_at_50=%.2f plain_reader_split_at_52=%.2f plain_reader_split_at_55=%.2f "
                "plain_reader_loaded_split_at_52=%.2f plain_reader_loaded_split_at_55=%.2f\n",
                idle[0], idle[1], idle[2], idle[3], loaded[0], loaded[1], plainIdle[0], plainIdle[1], plainIdle[2],
                plainIdle[3], plainLoaded[0], plainLoaded[1]);
    return 0;
}
