// Several radios at once: every session's job on one EventLoop, side by side,
// with a progress line on standard error while a person watches it.
#pragma once

#include "cli/radio_session.h"

#include <functional>
#include <memory>
#include <vector>

using Sessions = std::vector<std::unique_ptr<RadioSession>>;

// A session for each port, in the order given; `knownRate` skips the scan (0: scan).
Sessions MakeSessions(EventLoop& loop, const std::vector<PortSpec>& ports, int knownRate = 0);
// Runs until every job has ended; `progress` shows what each radio is at.
// A stop request (CatchStopRequests, or stopRequested when given) interrupts
// every job; true when one came.
bool RunSessions(EventLoop& loop, Sessions& sessions, bool progress,
                 const std::function<bool()>& stopRequested = {});

// The progress line: each radio and its step, or when that does not fit in
// `columns`, how many radios are at each step; never wider than columns - 1.
std::string ProgressLine(const Sessions& sessions, int columns);
