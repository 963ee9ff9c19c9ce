// Receive throughput of the port engine: bytes streamed into a pseudo-terminal
// reach the owner's handler on the GUI thread one by one, in order, through
// CComPort's monitor thread and a one-slot mailbox host. Beside it, a plain
// bulk read of the same kind of pseudo-terminal (the ceiling), and the CPU the
// engine uses for a steady 38400-baud stream.
//
// The last line is the summary:
//   receive: bytes_per_s=N ceiling_bytes_per_s=M lost=0 cpu_at_38400=P%
#include "platform/posix/serial_line_posix.h"
#include "recording_host.h"
#include "serial/com_port.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

struct PtyPair {
    int master = -1;
    std::string slave;
    PtyPair()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        char name[128];
        if (master < 0 || grantpt(master) || unlockpt(master) || ptsname_r(master, name, sizeof name)) {
            std::perror("pseudo-terminal");
            std::exit(1);
        }
        slave = name;
    }
    ~PtyPair() { close(master); }
};

uint8_t PatternByte(size_t i)
{
    return static_cast<uint8_t>((i * 131) ^ (i >> 8));
}

// Writes count pattern bytes to fd as fast as it takes them.
void Flood(int fd, size_t count)
{
    std::vector<uint8_t> chunk(4096);
    size_t sent = 0;
    while (sent < count) {
        size_t n = std::min(chunk.size(), count - sent);
        for (size_t i = 0; i < n; ++i)
            chunk[i] = PatternByte(sent + i);
        size_t done = 0;
        while (done < n) {
            ssize_t w = write(fd, chunk.data() + done, n - done);
            if (w > 0)
                done += static_cast<size_t>(w);
            else {
                pollfd p = {fd, POLLOUT, 0};
                poll(&p, 1, 100);
            }
        }
        sent += n;
    }
}

// Writes count pattern bytes at bytesPerSecond, a little every millisecond.
void Paced(int fd, size_t count, double bytesPerSecond)
{
    auto start = Clock::now();
    size_t sent = 0;
    while (sent < count) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        size_t due = std::min(count, static_cast<size_t>(elapsed * bytesPerSecond));
        std::vector<uint8_t> bytes;
        for (; sent < due; ++sent)
            bytes.push_back(PatternByte(sent));
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
            if (w > 0)
                done += static_cast<size_t>(w);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

double CpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// The ceiling: one reader doing bulk reads of the slave.
double CeilingBytesPerSecond(size_t count)
{
    PtyPair pty;
    int fd = open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    auto start = Clock::now();
    std::thread writer(Flood, pty.master, count);
    std::vector<uint8_t> buf(4096);
    size_t got = 0;
    while (got < count) {
        ssize_t n = read(fd, buf.data(), buf.size());
        if (n > 0) got += static_cast<size_t>(n);
    }
    auto end = Clock::now();
    writer.join();
    close(fd);
    return count / Seconds(start, end);
}

struct EngineRun {
    double bytesPerSecond = 0;
    size_t lost = 0;
    double cpuPercent = 0; // the whole engine: monitor and GUI threads
    double monitorPercent = 0;
    double guiPercent = 0;
};

// Streams count bytes through CComPort; the calling thread is the GUI thread.
// With pace > 0 the device sends at that many bytes per second.
EngineRun ThroughEngine(size_t count, double pace)
{
    PtyPair pty;
    RecordingHost host;
    host.record = false;
    std::atomic<bool> running{true};
    std::atomic<size_t> delivered{0};
    size_t wrong = 0;
    host.onMessage = [&](const RecordingHost::Message& m) {
        if (m.message != WM_USER + 7) return;
        if (static_cast<uint8_t>(m.wParam) != PatternByte(delivered.load())) ++wrong;
        if (++delivered == count) running = false;
    };

    std::atomic<int> flushes{0};
    CComPort port;
    port.SetLineOpener([&](int) {
        PosixSerialCalls calls = SystemSerialCalls();
        auto realFlush = calls.tcflush;
        calls.tcflush = [&, realFlush](int fd, int q) {
            ++flushes;
            return realFlush(fd, q);
        };
        return OpenPosixSerialLine(pty.slave, calls);
    });
    if (port.OpenPort(&host, 1, 38400, 'N', 8, 1, EV_RXCHAR | EV_RXFLAG, 2048) != 1 ||
        port.StartMonitor() != 1) {
        std::fprintf(stderr, "cannot open the pseudo-terminal\n");
        std::exit(1);
    }
    // The monitor thread empties the line as it starts; stream after that.
    int opened = flushes;
    while (flushes == opened)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    clockid_t writerClock{};
    std::atomic<bool> writerClockReady{false};
    auto start = Clock::now();
    double cpuStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    std::thread writer([&] {
        pthread_getcpuclockid(pthread_self(), &writerClock);
        writerClockReady = true;
        if (pace > 0)
            Paced(pty.master, count, pace);
        else
            Flood(pty.master, count);
    });
    // Stops serving when everything came, or when the stream stalls.
    std::thread watchdog([&] {
        size_t seen = 0;
        int still = 0;
        while (running) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            size_t now = delivered.load();
            still = now == seen ? still + 1 : 0;
            seen = now;
            if (still > 30) {
                running = false;
                host.Wake();
            }
        }
    });
    clockid_t monitorClock{};
    pthread_getcpuclockid(port.m_pMonitor.native_handle(), &monitorClock);
    double monitorStart = CpuSeconds(monitorClock), guiStart = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    host.ServeWhile(running);
    auto end = Clock::now();
    double monitorCpu = CpuSeconds(monitorClock) - monitorStart,
           guiCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - guiStart;
    double cpuEnd = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    while (!writerClockReady)
        std::this_thread::yield();
    double writerCpu = CpuSeconds(writerClock);
    writer.join();
    watchdog.join();
    port.RequestClose();

    EngineRun run;
    double wall = Seconds(start, end);
    run.bytesPerSecond = delivered.load() / wall;
    run.lost = count - delivered.load() + wrong;
    run.cpuPercent = 100.0 * (cpuEnd - cpuStart - writerCpu) / wall;
    run.monitorPercent = 100.0 * monitorCpu / wall;
    run.guiPercent = 100.0 * guiCpu / wall;
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2'000'000;
    double ceiling = CeilingBytesPerSecond(count);
    std::printf("bulk read of a pseudo-terminal: %.0f bytes/s\n", ceiling);
    // Three runs, the median reported: the figure of a shared machine varies.
    std::vector<EngineRun> floods;
    for (int i = 0; i < 3; ++i) {
        floods.push_back(ThroughEngine(count, 0));
        std::printf("through CComPort, one delivery per byte: %.0f bytes/s, lost %zu, cpu %.0f%%\n",
                    floods.back().bytesPerSecond, floods.back().lost, floods.back().cpuPercent);
    }
    std::sort(floods.begin(), floods.end(),
              [](const EngineRun& a, const EngineRun& b) { return a.bytesPerSecond < b.bytesPerSecond; });
    EngineRun flood = floods[1];
    for (const EngineRun& run : floods)
        flood.lost = std::max(flood.lost, run.lost);
    // 38400 baud, 8N1: 3840 bytes per second, for three seconds.
    EngineRun steady = ThroughEngine(3840 * 3, 3840);
    std::printf("steady 38400 baud: %.0f bytes/s, lost %zu, cpu %.2f%% (monitor %.2f%%, GUI %.2f%%)\n",
                steady.bytesPerSecond, steady.lost, steady.cpuPercent, steady.monitorPercent,
                steady.guiPercent);
    std::printf("receive: bytes_per_s=%.0f ceiling_bytes_per_s=%.0f lost=%zu cpu_at_38400=%.2f%%\n",
                flood.bytesPerSecond, ceiling, flood.lost + steady.lost, steady.cpuPercent);
    return flood.lost + steady.lost == 0 ? 0 : 1;
}
