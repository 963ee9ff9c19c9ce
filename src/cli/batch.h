// Several radios at once: every session's job on one EventLoop, side by side,
// with a progress line on standard error while a person watches it.
#pragma once

#include "cli/radio_session.h"

#include <memory>
#include <vector>

using Sessions = std::vector<std::unique_ptr<RadioSession>>;

// A session for each port, in the order given.
Sessions MakeSessions(EventLoop& loop, const std::vector<int>& ports);
// Runs until every job has ended; `progress` shows what each radio is at.
void RunSessions(EventLoop& loop, Sessions& sessions, bool progress);
