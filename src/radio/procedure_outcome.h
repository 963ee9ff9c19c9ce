// What a radio procedure found out, as data: which procedure, how it ended,
// what each of its steps judged and the values the radio reported or
// acknowledged. The dialog's log lines say the same thing in words; a caller
// that needs the result (k360ctl) reads this value instead of the lines.
//
// How a caller uses it:
//   dlg.SetOutcomeObserver([](const ProcedureOutcome& o) { ... });
// The observer runs once for every procedure when it ends (on the GUI thread,
// from inside the step that ends it, after that step's log lines): link
// establishment after an open, a read, programming with its read-back, each
// switch and each test command. A procedure cut short by closing the port (or
// by the device going away, or the window closing) ends with
// Ending::PortClosed and the steps it had judged so far. dlg.LastOutcome()
// holds the most recent outcome too, for a caller that polls. The observer
// must not press buttons itself: the ending step may still have work to do
// after it; start the next procedure from the event loop.
//
// For programming, values.programmedMhz[k] holds what the radio acknowledged
// for channel k+1 (the value sent, on the 25 kHz grid) and values.frequencies
// what the read-back reports; for a switch, the value the radio acknowledged.
// A value the procedure did not learn stays empty.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

enum class Procedure {
    None,
    Link,            // after an open: rate scan and link check
    Read,            // "读取"
    Program,         // "设置", with the read-back
    SwitchRadioBaud, // 1031
    SwitchChannel,   // 1033
    SwitchAirBaud,   // 1042
    StartTest,       // 1045, two requests
    StopTest,        // 1047
};

// The steps that judge a reply.
enum class Step {
    RateScan,        // the probe at each rate, over up to three scans
    LinkCheck,       // the acknowledgement of the link check
    Probe,           // the probe of a read
    ReadChannel,     // the current channel
    ReadFrequencies, // the eight frequencies
    ReadAirBaud,     // the air baud rate
    ProgramChannel,  // one channel's frequency (channel 1-8)
    SetRadioBaud,
    SwitchChannel, // channel 1-8
    SetAirBaud,
    StartTest, // first or second request (channel 1 or 2 names which)
    StopTest,
};

enum class Verdict {
    Ok,
    NoReply,    // no valid reply in the window: silence, another answer, a wrong checksum
    OutOfRange, // a valid reply holding a value the dialog cannot take (a channel it has no entry for,
                // a frequency outside 450-470 MHz)
    PortFailed, // the port could not be opened again at the next rate
};

enum class Ending {
    Completed,  // the procedure ran to its last step (whatever the steps judged)
    PortClosed, // the port was closed while it ran
    PortFailed, // the port could not be reopened during the rate scan
};

struct StepOutcome {
    Step step;
    int index = 0; // the channel of ProgramChannel and SwitchChannel, the request of StartTest; else 0
    Verdict verdict = Verdict::Ok;
};

struct RadioValues {
    std::optional<int> serialBaud;                        // found by the scan, or acknowledged by the switch
    std::optional<int> channel;                           // read, or acknowledged by the switch (1-8)
    std::optional<std::array<double, 8>> frequenciesMhz;  // read, or read back after programming
    std::array<std::optional<double>, 8> programmedMhz{}; // acknowledged by programming
    std::optional<int> airBaud;                           // read, or acknowledged by the switch
    std::optional<bool> testMode;                         // acknowledged by the test commands
};

struct ProcedureOutcome {
    Procedure procedure = Procedure::None;
    Ending ending = Ending::Completed;
    std::vector<StepOutcome> steps; // in the order they were judged
    RadioValues values;

    // Ran to its end and every step judged Ok.
    bool Succeeded() const;
    // The first step that did not judge Ok; nullptr when none.
    const StepOutcome* FirstFailure() const;
    // The last judgement of this step (and index); nullptr when it was not judged.
    const StepOutcome* Find(Step step, int index = 0) const;
};

using OutcomeObserver = std::function<void(const ProcedureOutcome&)>;

// The outcome of the procedure that runs, built up by its steps and handed to
// the observer when it ends. One procedure runs at a time.
class OutcomeRecorder
{
  public:
    void SetObserver(OutcomeObserver observer) { m_observer = std::move(observer); }
    // Starts a new outcome; one still open is replaced.
    void Begin(Procedure procedure);
    bool Open() const { return m_open; }
    // Records a step's judgement; outside a procedure, nothing.
    void Note(Step step, Verdict verdict, int index = 0);
    // The values of the outcome being built (a scratch value outside a procedure).
    RadioValues& Values() { return m_current.values; }
    // Ends the open outcome, keeps it as Last and hands it to the observer;
    // without an open outcome, nothing.
    void End(Ending ending);
    const ProcedureOutcome& Last() const { return m_last; }

  private:
    OutcomeObserver m_observer;
    ProcedureOutcome m_current;
    ProcedureOutcome m_last;
    bool m_open = false;
};
