// monitor: the terminal runs until SIGINT or SIGTERM, or until the device goes away.
#include "app/command_line.h"
#include "cli/commands.h"
#include "cli/monitor.h"
#include "cli/monitor_log.h"
#include "cli/report.h"
#include "platform/console.h"
#include "platform/encoding.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace
{

// Everything but monitor lines goes to standard error, so standard output can be piped or parsed
// as the terminal's lines alone.
void Err(const std::string& line)
{
    std::fprintf(stderr, "k360ctl: %s\n", line.c_str());
}

// Standard input, line by line, handed to the loop; at its end the monitor
// goes on listening.
void ReadInput(EventLoop& loop, Monitor& monitor)
{
    // The thread only reads and posts: SendLine runs where the loop runs its tasks, not on this
    // thread. Loop and monitor are held by reference, so both must be there while tasks are run.
    std::thread([&loop, &monitor] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // The task takes its own copy of the line, since the next getline may overwrite it
            // before the loop gets to the task.
            loop.Post([&monitor, line] {
                std::string why;
                if (!monitor.SendLine(line, why)) Err(why);
            });
        }
    }).detach();
}

// The log's first line: what is logged, and from when.
std::string LogHeader(const MonitorOptions& options, int64_t wallStartMs)
{
    const std::string start = Monitor::FormatWallTime(wallStartMs);
    // With JSON the header is an object as well, so a reader can parse the log line by line; the
    // text form sets it apart with a leading "#".
    if (options.json) {
        Json o;
        o["program"] = ProgramVersion("k360ctl");
        o["port"] = options.port.name;
        o["baud"] = options.baud;
        o["start"] = start;
        return JsonLine(o);
    }
    return "# " + ProgramVersion("k360ctl") + " monitor " + options.port.name + " at " +
           std::to_string(options.baud) + " baud, started " + start;
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    // Only a read error counts. An empty file sets the fail bit of s, not of in, so it gives empty
    // bytes and true.
    return !in.bad();
}

} // namespace

int RunMonitor(const MonitorOptions& options)
{
    std::string sendFile;
    // The file to send and the log are both opened before the port, so a bad path ends the command
    // with nothing sent.
    if (!options.sendFile.empty() && !ReadWholeFile(options.sendFile, sendFile)) {
        Err(options.sendFile + ": cannot be read");
        return kExitUsage;
    }
    CatchStopRequests(kExitInterrupted);

    EventLoop loop;
    HeadlessHost host(loop);
    const int64_t wallStart = host.WallClockMs();
    MonitorLog log;
    if (!options.logPath.empty() && !log.Open(options.logPath, options.logMaxBytes, LogHeader(options, wallStart))) {
        Err(log.Failure());
        return kExitUsage;
    }
    int status = kExitOk;
    {
        CConfigDlg dlg(host);
        host.Start(dlg);
        Monitor monitor(host, dlg, options, wallStart, [&](const std::string& line) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
            // A failed write closes the log, so IsOpen is false for the next line and the error is
            // told once; the status set here ends the loop below.
            if (log.IsOpen() && !log.Write(line)) {
                Err("the log cannot be written: " + log.Failure());
                status = kExitRadioFailed;
            }
        });
        const std::string error = monitor.Open();
        if (!error.empty()) {
            Err(options.port.name + ": " + error);
            host.Stop();
            return kExitRadioFailed;
        }
        std::fprintf(stderr, "k360ctl: monitoring %s at %d baud; Ctrl-C ends\n", options.port.name.c_str(),
                     options.baud);
        // Sent before the input thread exists, so the file's bytes are handed over ahead of the
        // first typed line.
        if (!sendFile.empty()) monitor.SendBytes(sendFile);
        ReadInput(loop, monitor);
        // Boxes shown up to here are not told again: with 2 already there, the first one reported
        // is index 2.
        size_t boxesShown = host.Boxes().size();
        int hangUps = HangUps();
        loop.RunUntil([&] {
            // A failure of the line (the device went away) is told and ends the monitor.
            const std::vector<HeadlessHost::Box> boxes = host.Boxes();
            for (; boxesShown < boxes.size(); ++boxesShown) {
                Err(Cp936ToUtf8(boxes[boxesShown].text.bytes()));
                status = kExitRadioFailed;
            }
            // The count is compared, not a flag, so several hang-ups between two checks cause one
            // reopening.
            if (HangUps() != hangUps) {
                hangUps = HangUps();
                if (log.IsOpen() && !log.Reopen()) {
                    Err("the log cannot be reopened: " + log.Failure());
                    status = kExitRadioFailed;
                }
            }
            return StopRequests() > 0 || status != kExitOk || !dlg.m_bPortOpen;
        });
        // A port that closed without a box is told here; after a box the status is already a
        // failure, and nothing is said twice.
        if (status == kExitOk && !dlg.m_bPortOpen) {
            Err(options.port.name + ": the port closed");
            status = kExitRadioFailed;
        }
        if (dlg.m_bPortOpen) host.Click(IDC_OPEN_CLOSE);
        host.Stop();
    }
    // std::_Exit need not flush stdio and runs no destructors: both streams are flushed by hand,
    // and the block above has already destroyed the monitor and the dialog.
    std::fflush(stdout);
    // The input thread may still wait on standard input: end without unwinding it.
    std::fflush(stderr);
    std::_Exit(status);
}
