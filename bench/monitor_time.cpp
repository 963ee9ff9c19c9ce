// How true the monitor's times are: a peer on a pseudo-terminal sends frames
// at known moments (steady clock), k360ctl's monitor stamps each line with
// its first byte's time, and the difference is the error. The peer spaces
// the frames 60-160 ms apart, so each is a line of its own.
//
// The last line is the summary:
//   monitor_time: frames=N monitor_time_error_ms_p50=A monitor_time_error_ms_p99=B max_ms=C
#include "cli/monitor.h"
#include "cli/port_spec.h"
#include "data_folder.h"
#include "port_link.h"
#include "pty.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr int kFrames = 120;

double SteadyMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(std::min<double>(v.size() - 1, std::ceil(p * v.size()) - 1))];
}

} // namespace

int main()
{
    const PrivateDataFolder folder;
    Pty pty;
    if (!pty.Ok()) return std::fprintf(stderr, "monitor_time: no pseudo-terminal\n"), 1;
    const std::string ports = folder.Path() + "/k360/ports";
    std::filesystem::create_directories(ports);
    std::string error;
    if (!CreatePortLink(ports, 1, pty.Name(), error))
        return std::fprintf(stderr, "monitor_time: %s\n", error.c_str()), 1;

    EventLoop loop;
    HeadlessHost host(loop);
    std::vector<double> lineMs; // loop clock, of each line's first byte
    {
        CConfigDlg dlg(host);
        host.Start(dlg);
        MonitorOptions options;
        options.port = *ParsePortSpec("COM1");
        options.hex = true;
        const int64_t start = loop.Now();
        Monitor monitor(host, dlg, options, host.WallClockMs(), [&](const std::string& line) {
            lineMs.push_back(static_cast<double>(start + std::stoll(line.substr(2))));
        });
        const std::string failed = monitor.Open();
        if (!failed.empty()) return std::fprintf(stderr, "monitor_time: %s\n", failed.c_str()), 1;

        std::vector<double> sentMs;
        std::mutex sentLock;
        std::atomic<bool> peerDone{false};
        std::thread peer([&] {
            const std::vector<uint8_t> frame = {0x55, 0xAB, 0x03, 0x24, 0x01, 0x00, 0x28};
            double at = SteadyMs() + 200;
            for (int i = 0; i < kFrames; ++i) {
                at += 60 + (i * 37) % 100;
                while (SteadyMs() < at)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                const double now = SteadyMs();
                pty.Send(frame);
                std::lock_guard<std::mutex> guard(sentLock);
                sentMs.push_back(now);
            }
            peerDone = true;
        });
        const double deadline = SteadyMs() + kFrames * 200.0 + 5000;
        loop.RunUntil([&] {
            std::lock_guard<std::mutex> guard(sentLock);
            return (peerDone && lineMs.size() >= sentMs.size()) || SteadyMs() > deadline;
        });
        peer.join();
        if (dlg.m_bPortOpen) host.Click(IDC_OPEN_CLOSE);
        host.Stop();
        if (lineMs.size() != sentMs.size())
            return std::fprintf(stderr, "monitor_time: %zu frames sent, %zu lines\n", sentMs.size(), lineMs.size()),
                   1;
        std::vector<double> errors;
        for (size_t i = 0; i < sentMs.size(); ++i)
            // The loop's clock counts whole milliseconds: half of one is its own rounding.
            errors.push_back(std::fabs(lineMs[i] + 0.5 - sentMs[i]));
        std::printf("monitor_time: frames=%zu monitor_time_error_ms_p50=%.2f monitor_time_error_ms_p99=%.2f "
                    "max_ms=%.2f\n",
                    errors.size(), Percentile(errors, 0.5), Percentile(errors, 0.99),
                    *std::max_element(errors.begin(), errors.end()));
    }
    return 0;
}
