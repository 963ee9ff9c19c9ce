// The commands of k360ctl. Each prints its results on standard output and
// its failures on standard error, and returns the exit status.
#pragma once

#include <string>
#include <vector>

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1; // a radio failed, differs, or a device went away
inline constexpr int kExitUsage = 2;  // the command line or the profile is wrong

int RunPorts();
int RunRead(const std::vector<int>& ports, bool json);
int RunSave(int port, const std::string& file);
int RunApply(const std::string& file, const std::vector<int>& ports);
int RunDiff(const std::string& file, const std::vector<int>& ports);

struct MonitorOptions {
    int port = 0;
    int baud = 9600;
    bool hex = false;        // show and send hex pairs instead of text
    bool timestamps = false; // the time of day before each frame
    std::string logPath;     // the lines also go into this file
};
int RunMonitor(const MonitorOptions& options);
