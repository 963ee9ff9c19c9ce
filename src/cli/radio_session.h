// RadioSession: one radio, driven through the dialog's own procedures.
//
// A CConfigDlg runs on a HeadlessHost; a job is a queue of steps, each a click
// as a user makes it (open the port, "读取", "设置", a switch) or a look at
// what the procedure left in the window. A step runs once the procedure
// started by the one before it has ended (none of its timers is armed), so
// several sessions on one EventLoop run side by side.
//
// Each step is judged by the outcome the dialog's procedure returns (which
// steps judged what, the values the radio reported or acknowledged); a
// failure is told with the lines the dialog logged and an error code a script
// can test. What an apply did is kept field by field: what the radio is
// known to hold now, from its acknowledgements and the read-back.
#pragma once

#include "app/config_dlg.h"
#include "cli/headless_host.h"
#include "cli/port_spec.h"
#include "cli/radio_settings.h"
#include "radio/procedure_outcome.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>

// Stable identifiers of a session's failure (--json's "error_code").
namespace error_code
{
inline constexpr const char* kPortUnavailable = "port_unavailable"; // cannot be opened
inline constexpr const char* kPortBusy = "port_busy";               // another program holds it
inline constexpr const char* kNoAnswer = "no_answer";               // not a byte came back
inline constexpr const char* kLinkFailed = "link_failed";           // it answered, the link check failed
inline constexpr const char* kStepFailed = "step_failed";           // a read or programming step failed
inline constexpr const char* kReadBackDiffers = "readback_differs"; // programmed, but reads otherwise
inline constexpr const char* kDeviceGone = "device_gone";           // the line failed during the job
inline constexpr const char* kInterrupted = "interrupted";          // SIGINT or SIGTERM
} // namespace error_code

class RadioSession
{
  public:
    RadioSession(EventLoop& loop, PortSpec port);
    ~RadioSession();
    RadioSession(const RadioSession&) = delete;
    RadioSession& operator=(const RadioSession&) = delete;

    const std::string& PortName() const { return m_port.name; }
    // The radio listens at this rate: the scan is skipped (0: scan).
    void SetKnownRate(int baud) { m_knownRate = baud; }

    // Jobs (call one, then Poll until Finished).
    // Finds the rate, checks the link and reads the settings into Before().
    void StartRead();
    // Reads, programs what differs from the profile, reads back.
    void StartApply(const RadioSettings& profile);

    // Runs the next step when the dialog is idle; call after every event.
    void Poll();
    // Starts no new step: the exchange in flight may end (its reply window at
    // most), then the port is closed and the job ends as interrupted.
    void Interrupt();
    bool Finished() const { return m_finished; }
    bool Failed() const { return !m_failure.empty(); }
    // UTF-8: the dialog's failure texts, "; " between them.
    const std::string& Failure() const { return m_failure; }
    const char* ErrorCode() const { return m_errorCode; }
    bool HaveBefore() const { return m_haveBefore; }
    const RadioSettings& Before() const { return m_before; }
    // Apply: every setting meant to change or changed, before -> as known now.
    std::vector<AppliedSetting> Applied() const;
    // A short word for the step in progress ("scan 19200", "program 3/8").
    std::string Progress() const;

  private:
    struct JobStep {
        std::function<void()> run;
        bool judge = false; // looks at what the step before did; sends nothing
    };

    void Then(std::function<void()> step) { m_steps.push_back({std::move(step), false}); }
    void ThenJudge(std::function<void()> step) { m_steps.push_back({std::move(step), true}); }
    void Fail(const char* code, const std::string& why);
    // Ends the job after a failure: no further step but the close.
    void Abort(const char* code, const std::string& why);
    // A click on an enabled, visible control; a failure otherwise.
    void Click(int id);
    // Marks the log so the next judge sees only what the next click logs.
    void Mark();
    // The lines the dialog logged since the mark (UTF-8), oldest first, joined:
    // a failure is told in the dialog's own words.
    std::string LoggedSince() const;
    // The last outcome of that procedure since the mark; nullptr when none ended.
    const ProcedureOutcome* OutcomeSince(Procedure procedure) const;
    void LearnFrom(const ProcedureOutcome& outcome);
    // The boxes since the mark, joined; empty when none.
    std::string BoxesSince() const;
    void EndJob();

    // Each queues the steps of one part of a job.
    void Connect();
    void Read(std::function<void(const RadioSettings&)> done);
    void Program();
    void SendSetting(std::function<bool()> wanted, std::function<void()> prepare, std::function<void()> unknown,
                     int button, Procedure procedure);
    void ReadBack();
    void ClosePort();

    PortSpec m_port;
    HeadlessHost m_host; // outlives the dialog: the port's destructor serves its deliveries
    CConfigDlg m_dlg;
    int m_knownRate = 0;
    std::deque<JobStep> m_steps;
    size_t m_logMark = 0;
    size_t m_boxMark = 0;
    size_t m_outcomeMark = 0;
    std::vector<ProcedureOutcome> m_outcomes; // every procedure's, as each ended
    bool m_finished = false;
    bool m_interrupted = false;
    unsigned m_stepAtInterrupt = 0;
    int64_t m_interruptDeadline = 0;
    std::string m_failure;
    const char* m_errorCode = "";
    std::string m_stage;
    bool m_haveBefore = false;
    RadioSettings m_before;
    RadioSettings m_after; // read back
    KnownSettings m_known;
    RadioSettings m_profile;
};
