// The receive view under a long stream: 100,000 frames of 32 bytes go through
// the dialog's own receive path (OnReceivedByte per byte, the frame timer's
// case per frame) into the Qt view, offscreen, with the event loop run after
// every frame so layout and painting are paid as in the program.
//
// Reports the cost per frame over the first and the last 1,000 frames (it
// must not grow with the view), the resident memory at the end, and the cost
// per frame at the end with auto-clear on.
#include "app/config_dlg.h"
#include "qt/qt_host.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{

constexpr int kFrames = 100000;
constexpr int kFrameBytes = 32;
constexpr int kWindow = 1000;
// The run-on case grows with the line: a short run shows it.
constexpr int kRunOnFrames = 1000;

struct Run {
    double firstUsPerFrame = 0;
    double lastUsPerFrame = 0;
};

double ResidentMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

// One frame as the port delivers it: 32 bytes, then the 50 ms pause ends it.
void OneFrame(CConfigDlg& dlg, int index)
{
    for (int k = 0; k < kFrameBytes; ++k)
        dlg.OnMessage(WM_USER + 7, static_cast<uintptr_t>((index + k) & 0xFF), 1);
    dlg.OnTimer(1);
    QCoreApplication::processEvents();
}

Run Stream(CConfigDlg& dlg, int frames, int window, bool autoClear, bool frameBreak, bool textForm)
{
    WindowHost& host = dlg.Host();
    host.SetCheck(IDC_AUTO_CLEAR, autoClear ? 1 : 0);
    host.SetCheck(IDC_FRAME_BREAK, frameBreak ? 1 : 0);
    host.SetCheck(IDC_TEXT_DISPLAY, textForm ? 1 : 0);
    dlg.OnClearReceive();
    dlg.OnClearCounters();
    using Clock = std::chrono::steady_clock;
    Run run;
    Clock::time_point windowStart = Clock::now();
    for (int i = 0; i < frames; ++i) {
        if (i == frames - window) windowStart = Clock::now();
        OneFrame(dlg, i);
        if (i == window - 1)
            run.firstUsPerFrame =
                std::chrono::duration<double, std::micro>(Clock::now() - windowStart).count() / window;
    }
    run.lastUsPerFrame =
        std::chrono::duration<double, std::micro>(Clock::now() - windowStart).count() / window;
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QtHost host(argc, argv);
    CConfigDlg dlg(host);
    int frames = kFrames;
    if (argc > 1) frames = std::max(2 * kWindow, std::atoi(argv[1])); // a shorter run by hand

    Run plain, cleared;
    double rssMb = 0;
    host.SetShownHook([&](QtHost&) {
        // Hex form, one line per frame (1006 checked): without auto-clear the
        // view grows to one line per frame.
        plain = Stream(dlg, frames, kWindow, false, true, false);
        rssMb = ResidentMb();
        std::printf("view: lines, no auto-clear: first %.1f us/frame, last %.1f us/frame over %d frames, "
                    "rss %.1f MB\n",
                    plain.firstUsPerFrame, plain.lastUsPerFrame, frames, rssMb);
        cleared = Stream(dlg, frames, kWindow, true, true, false);
        std::printf("view: lines, auto-clear: first %.1f us/frame, last %.1f us/frame over %d frames\n",
                    cleared.firstUsPerFrame, cleared.lastUsPerFrame, frames);
        // Frames running on in one paragraph (1006 unchecked, the start-up
        // state): without auto-clear it grows for ever; with it, its wrapped
        // lines reach the limit and the view is emptied, so the cost stays flat.
        const int runOnFrames = std::min(frames, kRunOnFrames);
        for (bool autoClear : {false, true}) {
            const Run runOn = Stream(dlg, runOnFrames, runOnFrames / 10, autoClear, false, false);
            std::printf("view: run-on line, %s: first %.1f us/frame, last %.1f us/frame over %d frames "
                        "(windows of %d)\n",
                        autoClear ? "auto-clear" : "no auto-clear", runOn.firstUsPerFrame,
                        runOn.lastUsPerFrame, runOnFrames, runOnFrames / 10);
        }
        std::fflush(stdout);
        host.CloseWindow();
    });
    host.RunModal(dlg);
    std::printf(
        "view: first_us_per_frame=%.2f last_us_per_frame=%.2f rss_mb=%.1f autoclear_last_us_per_frame=%.2f\n",
        plain.firstUsPerFrame, plain.lastUsPerFrame, rssMb, cleared.lastUsPerFrame);
    return 0;
}
