// monitor: the terminal runs until SIGINT or SIGTERM, or until the device goes away.
#include "cli/commands.h"
#include "cli/monitor.h"
#include "platform/console.h"
#include "platform/encoding.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

namespace
{

// Standard input, line by line, handed to the loop; at its end the monitor
// goes on listening.
void ReadInput(EventLoop& loop, Monitor& monitor)
{
    std::thread([&loop, &monitor] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            loop.Post([&monitor, line] { monitor.Send(line); });
        }
    }).detach();
}

} // namespace

int RunMonitor(const MonitorOptions& options)
{
    std::ofstream log;
    if (!options.logPath.empty()) {
        log.open(options.logPath, std::ios::app);
        if (!log) {
            std::fprintf(stderr, "k360ctl: %s: cannot be written\n", options.logPath.c_str());
            return kExitUsage;
        }
    }
    CatchStopRequests(kExitInterrupted);

    EventLoop loop;
    HeadlessHost host(loop);
    int status = kExitOk;
    {
        CConfigDlg dlg(host);
        host.Start(dlg);
        Monitor monitor(host, dlg, options, host.WallClockMs(), [&log](const std::string& line) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
            if (log.is_open()) log << line << '\n' << std::flush;
        });
        const std::string error = monitor.Open();
        if (!error.empty()) {
            std::fprintf(stderr, "k360ctl: %s: %s\n", options.port.name.c_str(), error.c_str());
            host.Stop();
            return kExitRadioFailed;
        }
        std::fprintf(stderr, "k360ctl: monitoring %s at %d baud; Ctrl-C ends\n", options.port.name.c_str(),
                     options.baud);
        ReadInput(loop, monitor);
        size_t boxesShown = host.Boxes().size();
        loop.RunUntil([&] {
            // A failure of the line (the device went away) is told and ends the monitor.
            const std::vector<HeadlessHost::Box> boxes = host.Boxes();
            for (; boxesShown < boxes.size(); ++boxesShown) {
                std::fprintf(stderr, "k360ctl: %s\n", Cp936ToUtf8(boxes[boxesShown].text.bytes()).c_str());
                status = kExitRadioFailed;
            }
            return StopRequests() > 0 || status != kExitOk;
        });
        if (dlg.m_bPortOpen) host.Click(IDC_OPEN_CLOSE);
        host.Stop();
    }
    std::fflush(stdout);
    // The input thread may still wait on standard input: end without unwinding it.
    std::fflush(stderr);
    std::_Exit(status);
}
