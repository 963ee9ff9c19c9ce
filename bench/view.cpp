// The receive view under long streams: frames of 32 bytes go through the
// dialog's own receive path (OnReceivedByte per byte, the frame timer's case
// per frame) into the Qt view, offscreen, with the event loop run after every
// measured frame so layout and painting are paid as in the program.
//
// For each display state (hex or text form, a line per frame or frames
// running on in one paragraph) it reports the cost per frame over the first
// frames into an empty view and over frames after 1 MiB has been shown
// (auto-clear off): the second must not grow with the view. Then the cost with
// auto-clear on, the resident memory with 4 MiB shown in hex (12 million
// characters), and the longest time the GUI thread is busy in one go while a
// 1 MB burst without pauses arrives, in bulk reads of 4 KiB as the monitor
// thread hands them over. Last, the resident memory while a stream that never
// pauses runs for 60 s: the view keeps the newest text only, so it stays flat.
// Also the CPU of one frame end (a 1-byte frame) after 1 MiB shown, drawing
// included: on an X server of the benchmark's own where there is Xvfb, as on
// a desktop (display=xvfb), else offscreen (display=offscreen).
#include "app/config_dlg.h"
#include "data_folder.h"
#include "measure.h"
#include "x_server.h"
#include "qt/qt_host.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

constexpr int kFrameBytes = 32;
constexpr int kWindow = 500;
constexpr long kShownBytes = 1L << 20;
constexpr long kMemoryBytes = 4L << 20;
constexpr long kBurstBytes = 1000000;
constexpr int kBulkRead = 4096;
// While the view is filled, the event loop runs this often: as a display
// would, and enough to keep the loop's own queues short.
constexpr int kFillEventsEvery = 64;

using Clock = std::chrono::steady_clock;

double UsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// One frame as the port delivers it: 32 bytes, then the 50 ms pause ends it.
// Printable bytes with a space now and then, so text wraps at words too.
void OneFrame(CConfigDlg& dlg, long index)
{
    for (int k = 0; k < kFrameBytes; ++k) {
        const long n = index * kFrameBytes + k;
        dlg.OnMessage(WM_USER + 7, static_cast<uintptr_t>(n % 11 == 10 ? ' ' : 'A' + n % 26), 1);
    }
    dlg.OnTimer(1);
}

struct State {
    const char* name;
    bool textForm;
    bool frameBreak;
};

struct Run {
    double firstUsPerFrame = 0;
    double lastUsPerFrame = 0;
};

void Setup(CConfigDlg& dlg, const State& s, bool autoClear)
{
    WindowHost& host = dlg.Host();
    host.SetCheck(IDC_AUTO_CLEAR, autoClear ? 1 : 0);
    host.SetCheck(IDC_FRAME_BREAK, s.frameBreak ? 1 : 0);
    host.SetCheck(IDC_TEXT_DISPLAY, s.textForm ? 1 : 0);
    dlg.OnClearReceive();
    dlg.OnClearCounters();
    QCoreApplication::processEvents();
}

double Window(CConfigDlg& dlg, long& frame)
{
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kWindow; ++i) {
        OneFrame(dlg, frame++);
        QCoreApplication::processEvents();
    }
    return UsSince(start) / kWindow;
}

void Fill(CConfigDlg& dlg, long& frame, long bytes)
{
    for (long shown = 0; shown < bytes; shown += kFrameBytes) {
        OneFrame(dlg, frame++);
        if (frame % kFillEventsEvery == 0) QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
}

Run Measure(CConfigDlg& dlg, const State& s, bool autoClear)
{
    Setup(dlg, s, autoClear);
    Run run;
    long frame = 0;
    run.firstUsPerFrame = Window(dlg, frame);
    Fill(dlg, frame, kShownBytes);
    run.lastUsPerFrame = Window(dlg, frame);
    return run;
}

// The CPU one frame end costs once 1 MiB is shown as a line per frame: a
// 1-byte frame, its end, and the event loop that lays it out and paints it
// (process CPU, so whatever Qt does on other threads counts too). In us.
double FrameEndCpuUs(CConfigDlg& dlg, const State& s)
{
    constexpr int kFrameEnds = 100;
    constexpr int kRounds = 9;
    Setup(dlg, s, false);
    long frame = 0;
    Fill(dlg, frame, kShownBytes);
    auto oneByteFrame = [&](int n) {
        dlg.OnMessage(WM_USER + 7, static_cast<uintptr_t>('A' + n % 26), 1);
        dlg.OnTimer(1);
        QCoreApplication::processEvents();
    };
    for (int n = 0; n < kFrameEnds; ++n)
        oneByteFrame(n); // the caches of this state warm
    // The median of rounds: another program's burst on the machine spoils one round, not the figure.
    std::vector<double> rounds;
    for (int r = 0; r < kRounds; ++r) {
        const double start = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        for (int n = 0; n < kFrameEnds; ++n)
            oneByteFrame(n);
        rounds.push_back((CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - start) * 1e6 / kFrameEnds);
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

// A burst without pauses: bulk reads handed over one after the other, the
// event loop (timers, painting) run between them, as the program does.
// Returns the longest stretch of either kind, in ms.
double Burst(CConfigDlg& dlg, const State& s)
{
    Setup(dlg, s, false);
    const int framesBefore = dlg.m_nRxFrames;
    double longestMs = 0;
    QElapsedTimer stretch;
    auto measured = [&](auto&& work) {
        stretch.start();
        work();
        longestMs = std::max(longestMs, stretch.nsecsElapsed() / 1e6);
    };
    for (long sent = 0; sent < kBurstBytes; sent += kBulkRead) {
        measured([&] {
            for (long n = sent; n < std::min(kBurstBytes, sent + kBulkRead); ++n)
                dlg.OnMessage(WM_USER + 7, static_cast<uintptr_t>(n % 11 == 10 ? ' ' : 'A' + n % 26), 1);
        });
        measured([] { QCoreApplication::processEvents(); });
    }
    // The pause after the burst ends its frame.
    QElapsedTimer wait;
    wait.start();
    while (dlg.m_nRxFrames == framesBefore && wait.elapsed() < 2000)
        measured([] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10); });
    return longestMs;
}

// A stream that never pauses, for `seconds`: another thread hands batches of
// bulk reads over as the monitor thread does (one ahead, stamped as they are
// made), shown in hex without line breaks. Returns the resident memory after
// 10 s and at the end, in MB.
std::pair<double, double> EndlessStream(QtHost& host, CConfigDlg& dlg, int seconds)
{
    Setup(dlg, State{"hex, run-on", false, false}, false);
    std::atomic<bool> done{false};
    std::atomic<long> sent{0};
    std::thread sender([&] {
        std::vector<SentMessage> batches[2] = {std::vector<SentMessage>(kBulkRead), std::vector<SentMessage>(kBulkRead)};
        const Clock::time_point start = Clock::now();
        for (int i = 0; Clock::now() - start < std::chrono::seconds(seconds); ++i) {
            std::vector<SentMessage>& batch = batches[i % 2];
            const MonotonicTime arrival = MonotonicClockNow();
            for (SentMessage& m : batch)
                m = {WM_USER + 7, static_cast<uintptr_t>(sent++ % 251), arrival};
            // As the monitor thread marks what kept waiting while it waited.
            batch[0].keptWaiting = i > 0;
            host.HandOverMessages(batch.data(), batch.size(), 1);
            if (i > 0) host.WaitHandled();
        }
        host.WaitHandled();
        done = true;
    });
    const Clock::time_point start = Clock::now();
    double at10 = 0;
    while (!done.load()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        if (at10 == 0 && Clock::now() - start >= std::chrono::seconds(10)) at10 = ResidentMb();
    }
    sender.join();
    QCoreApplication::processEvents();
    std::printf("view: endless stream, %ld bytes in %d s: rss %.1f MB after 10 s, %.1f MB at the end, %d frames\n",
                sent.load(), seconds, at10, ResidentMb(), dlg.m_nRxFrames);
    return {at10, ResidentMb()};
}

} // namespace

int main(int argc, char** argv)
{
    const bench::XServer server;
    const PrivateDataFolder folder; // the dialog saves its settings there at the end
    QtHost host(argc, argv);
    CConfigDlg dlg(host);

    const State hexLines{"hex, line per frame", false, true};
    const State textLines{"text, line per frame", true, true};
    const State textRunOn{"text, run-on", true, false};
    const State hexRunOn{"hex, run-on", false, false};
    Run runs[4], cleared;
    double rssMb = 0, burstMs = 0, frameEndUs = 0;
    std::pair<double, double> endless;
    // "endless" as the argument runs that part only.
    const bool endlessOnly = argc > 1 && std::string(argv[1]) == "endless";
    // "frameend" that one.
    const bool frameEndOnly = argc > 1 && std::string(argv[1]) == "frameend";
    host.SetShownHook([&](QtHost&) {
        if (frameEndOnly) {
            frameEndUs = FrameEndCpuUs(dlg, textLines);
            return host.CloseWindow();
        }
        if (endlessOnly) {
            endless = EndlessStream(host, dlg, 60);
            return host.CloseWindow();
        }
        // Not measured: the first frames of a process pay for the font's and
        // the layout's caches, which would count against the first state.
        Measure(dlg, hexLines, false);
        const State* states[] = {&hexLines, &textLines, &textRunOn, &hexRunOn};
        for (int i = 0; i < 4; ++i) {
            runs[i] = Measure(dlg, *states[i], false);
            std::printf("view: %s, no auto-clear: first %.1f us/frame, after 1 MiB shown %.1f us/frame\n",
                        states[i]->name, runs[i].firstUsPerFrame, runs[i].lastUsPerFrame);
            std::fflush(stdout);
        }
        cleared = Measure(dlg, hexRunOn, true);
        std::printf("view: hex, run-on, auto-clear: first %.1f us/frame, after 1 MiB %.1f us/frame\n",
                    cleared.firstUsPerFrame, cleared.lastUsPerFrame);

        frameEndUs = FrameEndCpuUs(dlg, textLines);
        std::printf("view: 1-byte frame after 1 MiB shown, text, line per frame: %.0f us of CPU per frame end\n",
                    frameEndUs);

        Setup(dlg, hexLines, false);
        const double emptyMb = ResidentMb();
        long frame = 0;
        Fill(dlg, frame, kMemoryBytes);
        rssMb = ResidentMb();
        std::printf("view: 4 MiB shown in hex (%ld characters): rss %.1f MB, %.1f MB with the view empty\n",
                    kMemoryBytes * 3, rssMb, emptyMb);

        for (const State* s : {&hexRunOn, &textRunOn}) {
            const double ms = Burst(dlg, *s);
            burstMs = std::max(burstMs, ms);
            std::printf("view: 1 MB burst, %s: GUI thread busy at most %.1f ms in one go\n", s->name, ms);
        }
        endless = EndlessStream(host, dlg, 60);
        std::fflush(stdout);
        host.CloseWindow();
    });
    host.RunModal(dlg);
    std::printf(
        "view: display=%s first_us_per_frame=%.2f last_us_per_frame=%.2f rss_mb=%.1f autoclear_last_us_per_frame=%.2f "
        "runon_first_us_per_frame=%.2f runon_last_us_per_frame=%.2f hex_runon_last_us_per_frame=%.2f "
        "frame_end_cpu_us=%.0f burst_max_busy_ms=%.1f endless_stream_rss_mb_after_10s=%.0f endless_stream_rss_mb_after_60s=%.0f\n",
        server.Name(), runs[0].firstUsPerFrame, runs[0].lastUsPerFrame, rssMb, cleared.lastUsPerFrame,
        runs[2].firstUsPerFrame, runs[2].lastUsPerFrame, runs[3].lastUsPerFrame, frameEndUs, burstMs, endless.first,
        endless.second);
    return 0;
}
