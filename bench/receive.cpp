// Receive throughput of the port engine: bytes streamed into a pseudo-terminal
// reach the owner's handler on the GUI thread one by one, in order, through
// CComPort's monitor thread and the Qt host (the program's own delivery path).
// Beside it, a plain bulk read of the same kind of pseudo-terminal (the
// ceiling), and the CPU the engine uses for a steady 38400-baud stream.
//
// The last line is the summary:
//   receive: bytes_per_s=N ceiling_bytes_per_s=M lost=0 cpu_at_38400=P%
#include "data_folder.h"
#include "measure.h"
#include "platform/posix/serial_line_posix.h"
#include "pty.h"
#include "qt/qt_host.h"
#include "serial/com_port.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

#include <QMetaObject>
#include <QWidget>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// A pseudo-terminal, or the end of the run: nothing can be measured without one.
void RequirePty(const Pty& pty)
{
    if (pty.Ok()) return;
    std::perror("pseudo-terminal");
    std::exit(1);
}

uint8_t PatternByte(size_t i)
{
    return static_cast<uint8_t>((i * 131) ^ (i >> 8));
}

// Writes count pattern bytes to the device side as fast as it takes them.
void Flood(Pty& pty, size_t count)
{
    constexpr size_t kChunk = 4096;
    std::vector<uint8_t> chunk;
    size_t sent = 0;
    while (sent < count) {
        size_t n = std::min(kChunk, count - sent);
        chunk.resize(n);
        for (size_t i = 0; i < n; ++i)
            chunk[i] = PatternByte(sent + i);
        pty.Send(chunk);
        sent += n;
    }
}

// Writes count pattern bytes at bytesPerSecond, a little every millisecond.
void Paced(Pty& pty, size_t count, double bytesPerSecond)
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
        pty.Send(bytes);
    }
}

// The ceiling: one reader doing bulk reads of the slave.
double CeilingBytesPerSecond(size_t count)
{
    Pty pty;
    RequirePty(pty);
    int fd = open(pty.Name().c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    auto start = Clock::now();
    std::thread writer([&] { Flood(pty, count); });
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

// How the GUI thread runs: serve deliveries until stop() is called.
struct GuiLoop {
    WindowHost* host;
    // Runs the GUI thread; started() is called on it once it serves.
    std::function<void(std::function<void()> started)> run;
    // Callable from any thread, also from a handler.
    std::function<void()> stop;
    // Installs the handler of received bytes.
    std::function<void(std::function<void(uintptr_t)>)> onByte;
};

// Streams count bytes through CComPort; the calling thread is the GUI thread.
// With pace > 0 the device sends at that many bytes per second.
EngineRun ThroughEngine(GuiLoop& gui, size_t count, double pace)
{
    Pty pty;
    RequirePty(pty);
    std::atomic<bool> running{true};
    std::atomic<size_t> delivered{0};
    size_t wrong = 0;
    gui.onByte([&](uintptr_t byte) {
        if (static_cast<uint8_t>(byte) != PatternByte(delivered.load())) ++wrong;
        if (++delivered == count && running.exchange(false)) gui.stop();
    });

    std::atomic<int> flushes{0};
    CComPort port;
    port.SetLineOpener([&](int) {
        PosixSerialCalls calls = SystemSerialCalls();
        auto realFlush = calls.tcflush;
        calls.tcflush = [&, realFlush](int fd, int q) {
            ++flushes;
            return realFlush(fd, q);
        };
        return OpenPosixSerialLine(pty.Name(), calls);
    });

    EngineRun run;
    Clock::time_point start, end;
    double cpuStart = 0, cpuEnd = 0, monitorCpu = 0, guiCpu = 0, writerCpu = 0;
    clockid_t monitorClock{};
    std::thread writer, watchdog;
    gui.run([&] {
        if (port.OpenPort(gui.host, 1, 38400, 'N', 8, 1, EV_RXCHAR | EV_RXFLAG, 2048) != 1) {
            std::fprintf(stderr, "cannot open the pseudo-terminal\n");
            std::exit(1);
        }
        // The monitor thread empties the line as it starts; stream after that.
        // Counted from before the start, so a purge that comes at once counts.
        const int opened = flushes;
        if (port.StartMonitor() != 1) {
            std::fprintf(stderr, "cannot start the monitor thread\n");
            std::exit(1);
        }
        const auto limit = Clock::now() + std::chrono::seconds(10);
        while (flushes == opened) {
            if (Clock::now() > limit) {
                std::fprintf(stderr, "the monitor thread did not start\n");
                std::exit(1);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pthread_getcpuclockid(port.m_pMonitor.native_handle(), &monitorClock);
        monitorCpu = -CpuSeconds(monitorClock);
        guiCpu = -CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        start = Clock::now();
        cpuStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        writer = std::thread([&] {
            if (pace > 0)
                Paced(pty, count, pace);
            else
                Flood(pty, count);
            clockid_t self;
            pthread_getcpuclockid(pthread_self(), &self);
            writerCpu = CpuSeconds(self);
        });
        // Stops serving when everything came, or when the stream stalls.
        watchdog = std::thread([&] {
            size_t seen = 0;
            int still = 0;
            while (running) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                size_t now = delivered.load();
                still = now == seen ? still + 1 : 0;
                seen = now;
                if (still > 30 && running.exchange(false)) gui.stop();
            }
        });
    });
    end = Clock::now();
    cpuEnd = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    monitorCpu += CpuSeconds(monitorClock);
    guiCpu += CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    writer.join();
    watchdog.join();
    port.RequestClose();

    double wall = Seconds(start, end);
    run.bytesPerSecond = delivered.load() / wall;
    run.lost = count - delivered.load() + wrong;
    run.cpuPercent = 100.0 * (cpuEnd - cpuStart - writerCpu) / wall;
    run.monitorPercent = 100.0 * monitorCpu / wall;
    run.guiPercent = 100.0 * guiCpu / wall;
    return run;
}

// The program's Qt host: the dialog window, with a dialog that only counts.
class CountingDialog : public DialogProcedure
{
  public:
    std::function<void(uintptr_t)> handler;
    int OnInitDialog() override { return 1; }
    int PreTranslateMessage(const WindowMessage&) override { return 0; }
    void OnCommand(int) override {}
    void OnTimer(unsigned) override {}
    intptr_t OnMessage(unsigned message, uintptr_t wParam, intptr_t) override
    {
        if (message == WM_USER + 7) handler(wParam);
        return 0;
    }
    void OnDestroy() override {}
};

struct QtLoop {
    QtHost host;
    CountingDialog dialog;
    GuiLoop loop;
    QtLoop(int& argc, char** argv) : host(argc, argv)
    {
        loop.host = &host;
        loop.run = [this](std::function<void()> started) {
            host.SetShownHook([started](QtHost&) { started(); });
            host.RunModal(dialog);
        };
        loop.stop = [this] {
            QWidget* window = host.Window();
            QMetaObject::invokeMethod(
                window, [window] { window->close(); }, Qt::QueuedConnection);
        };
        loop.onByte = [this](std::function<void(uintptr_t)> h) { dialog.handler = std::move(h); };
    }
};

// Three runs, the median: the figure of a shared machine varies.
EngineRun MedianOfThree(GuiLoop& gui, size_t count, const char* name)
{
    std::vector<EngineRun> runs;
    for (int i = 0; i < 3; ++i) {
        runs.push_back(ThroughEngine(gui, count, 0));
        std::printf("%s, one delivery per byte: %.0f bytes/s, lost %zu, cpu %.0f%%\n", name,
                    runs.back().bytesPerSecond, runs.back().lost, runs.back().cpuPercent);
    }
    std::sort(runs.begin(), runs.end(),
              [](const EngineRun& a, const EngineRun& b) { return a.bytesPerSecond < b.bytesPerSecond; });
    EngineRun median = runs[1];
    for (const EngineRun& run : runs)
        median.lost = std::max(median.lost, run.lost);
    return median;
}

EngineRun Steady(GuiLoop& gui, const char* name)
{
    // 38400 baud, 8N1: 3840 bytes per second, for three seconds.
    EngineRun steady = ThroughEngine(gui, 3840 * 3, 3840);
    std::printf("%s, steady 38400 baud: %.0f bytes/s, lost %zu, cpu %.2f%% (monitor %.2f%%, GUI %.2f%%)\n",
                name, steady.bytesPerSecond, steady.lost, steady.cpuPercent, steady.monitorPercent,
                steady.guiPercent);
    return steady;
}

} // namespace

int main(int argc, char** argv)
{
    const PrivateDataFolder folder;
    size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2'000'000;
    double ceiling = CeilingBytesPerSecond(count);
    std::printf("bulk read of a pseudo-terminal: %.0f bytes/s\n", ceiling);

    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QtLoop qt(argc, argv);
    EngineRun flood = MedianOfThree(qt.loop, count, "Qt host");
    EngineRun steady = Steady(qt.loop, "Qt host");

    size_t lost = flood.lost + steady.lost;
    std::printf("receive: bytes_per_s=%.0f ceiling_bytes_per_s=%.0f lost=%zu cpu_at_38400=%.2f%%\n",
                flood.bytesPerSecond, ceiling, lost, steady.cpuPercent);
    return lost == 0 ? 0 : 1;
}
