// The native receive view under load, run under Wine by scripts/bench-windows,
// with the text as the dialog shows it (hex, "XX " a byte) at the view's end:
//  - frame_us_empty_view and frame_us_after_1mib_of_lines: one frame of 38
//    bytes on a line of its own (帧换行), painted, into an empty view and once
//    the view holds 1 MiB of such lines (under Wine most of either is Wine's
//    own drawing);
//  - runon_piece_us_after_64kib: one piece of a frame that runs on (the text
//    of one 10 ms hand-over at 38400 baud), painted, once that frame
//    holds 64 KiB (a rich edit lays a paragraph out whole on every change:
//    the view cuts it where it wraps);
//  - cpu_percent_38400: the process's CPU while a steady 38400 baud stream,
//    one frame that runs on, is shown for five seconds of the wall clock.
// Ends with "win32_view: frame_us_empty_view=... frame_us_after_1mib_of_lines=...
// runon_piece_us_after_64kib=... cpu_percent_38400=...".
#include "app/resource.h"
#include "idle_dialog.h"
#include "win32/win32_host.h"
#include "win32/windows_api.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// 38400 baud 8N1 is 3840 bytes a second: 38 bytes in each 10 ms hand-over,
// shown as "XX " each.
constexpr int kBytesPerPiece = 38;
constexpr int kPiecesPerSecond = 100;
constexpr double kSteadySeconds = 5.0;

Text HexPiece(int seed, bool line = false)
{
    static const char* const kDigits = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < kBytesPerPiece; ++i) {
        const int b = (seed * 31 + i * 7) & 0xFF;
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
        text += ' ';
    }
    if (line) text += "\r\n";
    return Text(text);
}

double ProcessCpuSeconds()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto seconds = [](const FILETIME& t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime) /
               1e7;
    };
    return seconds(kernel) + seconds(user);
}

// Runs the window's messages until `until`, painting as the program would.
void PumpUntil(std::chrono::steady_clock::time_point until)
{
    MSG msg;
    while (std::chrono::steady_clock::now() < until) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(std::max<long long>(0, left.count())),
                                    QS_ALLINPUT, 0);
    }
}

} // namespace

int main()
{
    Win32Host host;
    IdleDialog dialog;
    double emptyUs = 0, frameUs = 0, runOnUs = 0, cpuPercent = 0;
    bool shown = false;
    host.SetShownHook([&](Win32Host& h) {
        shown = true;
        using clock = std::chrono::steady_clock;
        HWND view = static_cast<HWND>(h.Control(IDC_RX_VIEW));
        // The mean cost of `count` appends, each painted at once.
        int seed = 0;
        const auto timed = [&](int count, bool line) {
            const auto start = clock::now();
            for (int i = 0; i < count; ++i) {
                h.AppendAtEnd(IDC_RX_VIEW, HexPiece(seed++, line));
                UpdateWindow(view);
            }
            return std::chrono::duration<double, std::micro>(clock::now() - start).count() / count;
        };
        // What the view holds first goes in in large appends: only what follows is timed.
        const auto fill = [&](long long bytes, bool line) {
            Text chunk;
            for (long long held = 0; held < bytes;) {
                const Text piece = HexPiece(seed++, line);
                chunk += piece;
                held += static_cast<long long>(piece.bytes().size());
                if (chunk.bytes().size() >= (64 << 10) || held >= bytes) {
                    h.AppendAtEnd(IDC_RX_VIEW, chunk);
                    chunk = Text();
                }
            }
            PumpUntil(clock::now() + std::chrono::milliseconds(200));
        };
        emptyUs = timed(200, true);
        h.SetWindowText(IDC_RX_VIEW, Text());
        fill(1 << 20, true);
        frameUs = timed(200, true);
        h.SetWindowText(IDC_RX_VIEW, Text());
        fill(64 << 10, false);
        runOnUs = timed(100, false);
        h.SetWindowText(IDC_RX_VIEW, Text());
        // A steady stream at 38400 baud for a few seconds of the wall clock.
        const double cpuStart = ProcessCpuSeconds();
        const auto streamStart = clock::now();
        const int pieces = static_cast<int>(kSteadySeconds * kPiecesPerSecond);
        for (int i = 0; i < pieces; ++i) {
            h.AppendAtEnd(IDC_RX_VIEW, HexPiece(seed++));
            PumpUntil(streamStart + std::chrono::milliseconds(10 * (i + 1)));
        }
        const double wall = std::chrono::duration<double>(clock::now() - streamStart).count();
        cpuPercent = 100.0 * (ProcessCpuSeconds() - cpuStart) / wall;
        h.CloseWindow();
    });
    host.RunModal(dialog);
    if (!shown) {
        std::fprintf(stderr, "no display: the view cannot be made here\n");
        return 1;
    }
    std::printf("win32_view: frame_us_empty_view=%.1f frame_us_after_1mib_of_lines=%.1f "
                "runon_piece_us_after_64kib=%.1f "
                "cpu_percent_38400=%.1f\n",
                emptyUs, frameUs, runOnUs, cpuPercent);
    return 0;
}
