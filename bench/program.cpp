// The whole program receiving: the real dialog on the Qt host, offscreen, opens
// COM1, a pseudo-terminal whose other side first answers as the radio (so the
// link is up) and then pours 80-byte text lines into it. Every byte goes
// through the monitor thread, the hand-over, OnReceivedByte, the frame end
// and the view; a run ends when the dialog counts the last byte as received,
// which it does at the frame end that puts it into the view.
//
// A flood is one frame that runs on (no pause, no frame line break), so the
// view gets it in pieces as it grows, and the byte counter shows the last byte
// with the last piece, at the latest when the frame ends 50 ms after the last
// byte: that wait is part of each figure, as it is of what the user sees.
//
// The program draws on an X server of the benchmark's own (Xvfb) when there
// is one, as on a desktop, and the server's CPU for the floods is counted;
// without one it draws offscreen and the summary says display=offscreen.
//
// Figures: bytes shown per second and CPU seconds per MiB in the text and hex
// views, the peak resident memory of the hex run, the CPU the program uses
// for a steady 38400-baud stream in 1 ms chunks, and the X server's CPU per
// MiB shown in the floods.
//
// The last line is the summary:
//   program: display=xvfb|offscreen shown_bytes_per_s_text=A shown_bytes_per_s_hex=B
//            cpu_s_per_mib_text=C cpu_s_per_mib_hex=D peak_rss_mb_hex=E cpu_at_38400=F%
//            xserver_cpu_s_per_mib=G (none without an X server)
#include "app/config_app.h"
#include "dialog_session.h"
#include "measure.h"
#include "x_server.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
using bench::RunUntil;

constexpr size_t kFloodBytes = 4u << 20;
constexpr size_t kLine = 80;
constexpr double kMiB = 1024.0 * 1024.0;

void Fail(const char* what)
{
    bench::Fail("program", what);
}

// 80-byte lines of text, each ending in CR LF.
std::vector<uint8_t> TextLines(size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t column = i % kLine;
        bytes[i] = column == kLine - 2   ? '\r'
                   : column == kLine - 1 ? '\n'
                                         : static_cast<uint8_t>('!' + (i / kLine + column) % 90);
    }
    return bytes;
}

struct Run {
    double shownBytesPerSecond = 0;
    double cpuSecondsPerMib = 0;
    double cpuPercent = 0;
    double serverCpuSeconds = 0;
};

class Session
{
  public:
    Session(QtHost& host, Pty& pty, const bench::XServer& server) : m_host(host), m_pty(pty), m_server(server) {}

    void Open() { bench::OpenWithLink("program", m_host, m_pty); }

    // The device sends count bytes (at bytesPerSecond in 1 ms chunks, or as
    // fast as the line takes them when 0), shown in the hex or text view.
    Run Receive(size_t count, bool hex, double bytesPerSecond)
    {
        m_host.SetCheck(IDC_AUTO_CLEAR, 0);
        m_host.SetCheck(IDC_FRAME_BREAK, 0);
        m_host.SetCheck(IDC_TEXT_DISPLAY, hex ? 0 : 1);
        Click(IDC_CLEAR_RX);
        Click(IDC_CLEAR_COUNTERS);
        const std::vector<uint8_t> bytes = TextLines(count);
        const Text shown = FormatText("%d", static_cast<int>(count));

        double writerCpu = 0;
        const auto start = Clock::now();
        const double cpuStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double serverStart = m_server.CpuSeconds();
        std::thread writer([&] {
            if (bytesPerSecond > 0)
                Paced(bytes, bytesPerSecond);
            else
                m_pty.Send(bytes);
            clockid_t self;
            pthread_getcpuclockid(pthread_self(), &self);
            writerCpu = CpuSeconds(self);
        });
        const bool done = RunUntil([&] { return m_host.GetWindowText(IDC_RX_BYTES) == shown; }, 600000,
                                   bytesPerSecond > 0 ? 100 : 5);
        QCoreApplication::processEvents(); // the last insertion laid out and painted
        const auto end = Clock::now();
        const double cpuEnd = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double serverEnd = m_server.CpuSeconds();
        writer.join();
        if (!done) Fail("not every byte was shown");

        Run run;
        const double wall = Seconds(start, end);
        const double cpu = cpuEnd - cpuStart - writerCpu;
        run.shownBytesPerSecond = count / wall;
        run.cpuSecondsPerMib = cpu / (count / kMiB);
        run.cpuPercent = 100.0 * cpu / wall;
        run.serverCpuSeconds = serverEnd - serverStart;
        return run;
    }

  private:
    void Click(int id) { bench::Click("program", m_host, id); }

    void Paced(const std::vector<uint8_t>& bytes, double bytesPerSecond)
    {
        const auto start = Clock::now();
        size_t sent = 0;
        while (sent < bytes.size()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const size_t due =
                std::min(bytes.size(), static_cast<size_t>(Seconds(start, Clock::now()) * bytesPerSecond));
            if (due > sent) m_pty.Send(std::vector<uint8_t>(bytes.begin() + sent, bytes.begin() + due));
            sent = due;
        }
    }

    QtHost& m_host;
    Pty& m_pty;
    const bench::XServer& m_server;
};

} // namespace

int main(int argc, char** argv)
{
    const bench::XServer server;
    Pty pty;
    bench::ProgramFolder folder("program", pty);

    // "steady" or "flood" as the argument runs that part only (for profiles);
    // "idle" runs the steady part with a byte a second, for the cost of an open port.
    const std::string only = argc > 1 ? argv[1] : "";
    QtHost host(argc, argv);
    Run hex, text, steady;
    double peakHexMb = 0;
    host.SetShownHook([&](QtHost& h) {
        Session session(h, pty, server);
        session.Open();
        // Hex first, so the peak memory is that of the hex run.
        if (only.empty() || only == "flood") {
            hex = session.Receive(kFloodBytes, true, 0);
            peakHexMb = PeakResidentMb();
            std::printf("hex view, 4 MiB flood: %.0f bytes/s shown, %.3f cpu s/MiB, peak %.0f MB, X server %.3f cpu s\n",
                        hex.shownBytesPerSecond, hex.cpuSecondsPerMib, peakHexMb, hex.serverCpuSeconds);
            text = session.Receive(kFloodBytes, false, 0);
            std::printf("text view, 4 MiB flood: %.0f bytes/s shown, %.3f cpu s/MiB, X server %.3f cpu s\n",
                        text.shownBytesPerSecond, text.cpuSecondsPerMib, text.serverCpuSeconds);
        }
        // 38400 baud, 8N1: 3840 bytes per second, for three seconds.
        if (only == "idle")
            steady = session.Receive(3, false, 1);
        else if (only != "flood")
            steady = session.Receive(3840 * 3, false, 3840);
        std::printf("text view, steady 38400 baud: cpu %.2f%%\n", steady.cpuPercent);
        h.CloseWindow();
    });
    CConfigApp app(host);
    app.InitInstance();

    char serverPerMib[32] = "none";
    if (server.Running() && hex.shownBytesPerSecond > 0)
        std::snprintf(serverPerMib, sizeof serverPerMib, "%.4f",
                      (hex.serverCpuSeconds + text.serverCpuSeconds) / (2 * kFloodBytes / kMiB));
    std::printf("program: display=%s shown_bytes_per_s_text=%.0f shown_bytes_per_s_hex=%.0f cpu_s_per_mib_text=%.3f "
                "cpu_s_per_mib_hex=%.3f peak_rss_mb_hex=%.0f cpu_at_38400=%.2f%% xserver_cpu_s_per_mib=%s\n",
                server.Name(), text.shownBytesPerSecond, hex.shownBytesPerSecond, text.cpuSecondsPerMib,
                hex.cpuSecondsPerMib, peakHexMb, steady.cpuPercent, serverPerMib);
    return 0;
}
