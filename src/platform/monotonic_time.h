// The clock received bytes are stamped with when a read returns them, and
// the clock the hosts arm timers for a deadline on: monotonic, never set back.
#pragma once

#include <chrono>

using MonotonicTime = std::chrono::steady_clock::time_point;

inline MonotonicTime MonotonicClockNow()
{
    return std::chrono::steady_clock::now();
}
