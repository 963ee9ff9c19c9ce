// The link test: radio A sends numbered test frames to radio B over the air
// (and B to A with `both`), and what arrives is counted per direction: sent,
// received, lost, corrupted, duplicated, out of order, the packet error rate,
// latency (receive time less send time, one clock: both ports on this
// machine) and the throughput of good frames.
//
// The same code serves k360ctl linktest and the dialog's window: the caller
// finds both radios and reads their settings, refuses a pair that cannot
// hear each other (CannotHear) before anything is sent, then opens both
// lines at their serial rates and runs the test on them.
#pragma once

#include "linktest/link_counts.h"
#include "platform/serial_line.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace linktest
{

struct LinkTestOptions {
    int count = 100;      // frames per direction
    int size = 32;        // bytes per frame (kMinFrameBytes to kMaxFrameBytes)
    int intervalMs = 100; // between two frames
    bool both = false;    // B sends to A too
};

// Empty when the options can be run; otherwise what is wrong, for the user.
std::string CheckOptions(const LinkTestOptions& options);

// What a radio's air is: its current channel's frequency and its air rate.
struct RadioAir {
    std::string port;
    double channelMhz = 0;
    int airBaud = 0;
};
// Empty when the two can hear each other; otherwise why not, naming both values.
std::string CannotHear(const RadioAir& a, const RadioAir& b);

// A radio's line for the test: the device opened as the program opens a
// port, raw at the radio's serial rate; nullptr (LastLineError says why).
std::unique_ptr<SerialLine> OpenTestLine(const std::string& devicePath, int baud);

struct LinkProgress {
    int64_t sentAB = 0, receivedAB = 0, sentBA = 0, receivedBA = 0;
    int64_t elapsedMs = 0;
    // The newest good frame's latency, and the frames missing so far.
    double latencyMsAB = 0, latencyMsBA = 0;
    int64_t missingAB = 0, missingBA = 0;
};

class LinkTest
{
  public:
    // The lines, opened and set at their rates, are used by this test alone
    // while it runs.
    LinkTest(const LinkTestOptions& options, SerialLine& a, SerialLine& b);
    ~LinkTest();
    LinkTest(const LinkTest&) = delete;
    LinkTest& operator=(const LinkTest&) = delete;

    // Sends every frame, then waits until each has come or had time to (two
    // seconds after the last), or until Stop. progress is called from this
    // thread about twice a second and at the end. False when a line failed
    // (what has been counted still stands; LineFailure says which, in UTF-8).
    bool Run(const std::function<void(const LinkProgress&)>& progress);
    // Ends Run early; safe from a signal handler.
    void Stop() { m_stop.store(true); }
    const std::string& LineFailure() const { return m_failure; }

    DirectionSummary AtoB() const;
    DirectionSummary BtoA() const;

  private:
    struct End;
    void Serve(End& end);
    void Found(End& to, const std::vector<FoundFrame>& frames);
    uint64_t NowUs() const;
    bool AllAccounted() const;

    LinkTestOptions m_options;
    std::unique_ptr<End> m_a, m_b;
    std::chrono::steady_clock::time_point m_start;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex; // the counters and the failure
    uint64_t m_endUs = 0;
    std::string m_failure;
};

} // namespace linktest
