// The commands of k360ctl. Each prints a line per radio (failed ones too) and
// a summary on standard output, a failure's text also on standard error, and
// returns the exit status.
#pragma once

#include "cli/port_spec.h"

#include <string>
#include <vector>

// Exit statuses, as a script tests them.
inline constexpr int kExitOk = 0;          // every radio succeeded; diff: every radio equals the profile
inline constexpr int kExitDiffers = 1;     // diff: a radio differs from the profile
inline constexpr int kExitUsage = 2;       // the command line or the profile is wrong
inline constexpr int kExitRadioFailed = 3; // a radio failed or could not be reached; a device went away
inline constexpr int kExitInterrupted = 130;

// What read, save, apply and diff share.
struct BatchOptions {
    std::vector<PortSpec> ports;
    bool json = false;     // one JSON object per line
    bool progress = true;  // the progress display while standard error is a terminal
    int baud = 0;          // the radio's serial rate, skipping the scan; 0: scan
    bool snap = false;     // apply: frequencies off the grid are programmed as the dialog would
};

int RunPorts(bool json);
int RunRead(const BatchOptions& options);
int RunSave(const BatchOptions& options, const std::string& file);
int RunApply(const BatchOptions& options, const std::string& file);
int RunDiff(const BatchOptions& options, const std::string& file);

struct MonitorOptions {
    PortSpec port;
    int baud = 9600;
    bool hex = false;        // show received bytes as hex pairs
    bool sendHex = false;    // input lines are hex pairs
    bool timestamps = false; // the time of day before each frame
    bool json = false;       // one JSON object per line
    std::string eol;         // added to each text line sent: "", "\r", "\n" or "\r\n"
    std::string logPath;     // the lines also go into this file
    long long logMaxBytes = 0; // rotate the log at this size; 0: never
    std::string sendFile;    // sent once the port is open, then standard input
};
int RunMonitor(const MonitorOptions& options);
