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
//    one frame that runs on, is appended straight to the view every 10 ms
//    for five seconds of the wall clock (the view's cost alone);
//  - dialog_cpu_percent_38400_memory_line: the process's CPU over 20 s, after
//    a warm-up, while the whole dialog with its default settings (文本显示
//    and 自动清空 on; its port engine and monitor thread, its timers, the
//    view as the dialog feeds it) receives a steady 38400 baud stream from an
//    in-memory line, handed over every 10 ms as a serial driver would; only
//    the driver and the cable are not in it.
// Ends with "win32_view: frame_us_empty_view=... frame_us_after_1mib_of_lines=...
// runon_piece_us_after_64kib=... cpu_percent_38400=...
// dialog_cpu_percent_38400_memory_line=...".
#include "app/config_dlg.h"
#include "app/resource.h"
#include "idle_dialog.h"
#include "memory_line.h"
#include "win32/list_items_win32.h"
#include "win32/widget_text_win32.h"
#include "win32/win32_host.h"
#include "win32/windows_api.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace
{

// 38400 baud 8N1 is 3840 bytes a second: 38 bytes in each 10 ms hand-over,
// shown as "XX " each.
constexpr int kBytesPerPiece = 38;
constexpr int kPiecesPerSecond = 100;
constexpr double kSteadySeconds = 5.0;
constexpr int kBytesPerSecond = 3840;
constexpr int kDialogWarmUpSeconds = 3;
constexpr int kDialogMeasuredSeconds = 20;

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

bool Choose(Win32Host& host, int id, const char* item)
{
    return ChooseListItem(static_cast<HWND>(host.Control(id)), ToWide(Text(item)));
}

// The peer's end of the line: 3840 bytes a second, handed over every 10 ms
// (38 or 39 bytes, as a driver's buffer fills), until `stop`.
void StreamAt38400(MemoryWire& wire, const std::atomic<bool>& stop)
{
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    long long sent = 0;
    uint8_t next = 0;
    for (int tick = 1; !stop.load(); ++tick) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * tick));
        const long long due = static_cast<long long>(tick) * kBytesPerSecond / 100;
        std::vector<uint8_t> bytes;
        for (; sent < due; ++sent) bytes.push_back(next++);
        wire.PeerWrite(bytes);
    }
}

// The whole process's CPU while the dialog opens COM1 at 38400 baud on an
// in-memory line and receives a steady stream on it; -1 when the dialog
// could not be shown or the port not opened.
double DialogCpuPercent()
{
    // The dialog's files go to a private data folder.
    std::error_code ec;
    const std::filesystem::path data =
        std::filesystem::temp_directory_path(ec) / ("k360-bench-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(data, ec);
    if (ec || !SetEnvironmentVariableW(L"APPDATA", data.wstring().c_str())) return -1;
    double percent = -1;
    {
        const std::shared_ptr<MemoryWire> wire = MemoryWire::Create();
        wire->SetPeerSpeed(38400);
        Win32Host host;
        host.SetDialogBkColor(Rgb{28, 173, 176}, Rgb{0, 0, 0});
        CConfigDlg dlg(host);
        dlg.m_portList.SetEnumeration([](std::vector<SerialPortName>& out) {
            out = {{1, "COM1", "memory:COM1"}};
            return true;
        });
        dlg.m_comPort.SetLineOpener(
            [wire](int number) { return number == 1 ? wire->OpenProgramEnd() : nullptr; });
        std::atomic<bool> stop{false};
        std::thread peer;
        host.SetShownHook([&](Win32Host& h) {
            if (!Choose(h, IDC_BAUD, "38400") || !Choose(h, IDC_PORT, "COM1")) {
                h.CloseWindow();
                return;
            }
            SendMessageW(static_cast<HWND>(h.Control(IDC_OPEN_CLOSE)), BM_CLICK, 0, 0);
            using clock = std::chrono::steady_clock;
            const auto openBy = clock::now() + std::chrono::seconds(5);
            while (wire->ProgramSpeed() != 38400 && clock::now() < openBy)
                PumpUntil(clock::now() + std::chrono::milliseconds(20));
            if (wire->ProgramSpeed() != 38400) {
                h.CloseWindow();
                return;
            }
            peer = std::thread([&] { StreamAt38400(*wire, stop); });
            PumpUntil(clock::now() + std::chrono::seconds(kDialogWarmUpSeconds));
            const double cpuStart = ProcessCpuSeconds();
            const auto start = clock::now();
            PumpUntil(start + std::chrono::seconds(kDialogMeasuredSeconds));
            const double wall = std::chrono::duration<double>(clock::now() - start).count();
            percent = 100.0 * (ProcessCpuSeconds() - cpuStart) / wall;
            stop = true;
            peer.join();
            h.CloseWindow();
        });
        host.RunModal(dlg);
        stop = true;
        if (peer.joinable()) peer.join();
    } // the port object's destructor ends the monitor thread
    std::filesystem::remove_all(data, ec);
    return percent;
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
    const double dialogPercent = DialogCpuPercent();
    if (dialogPercent < 0) {
        std::fprintf(stderr, "the dialog could not open its port on the in-memory line\n");
        return 1;
    }
    std::printf("win32_view: frame_us_empty_view=%.1f frame_us_after_1mib_of_lines=%.1f "
                "runon_piece_us_after_64kib=%.1f "
                "cpu_percent_38400=%.1f dialog_cpu_percent_38400_memory_line=%.1f\n",
                emptyUs, frameUs, runOnUs, cpuPercent, dialogPercent);
    return 0;
}
