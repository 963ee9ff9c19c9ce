// RadioSession: one radio, driven through the dialog's own procedures.
//
// A CConfigDlg runs on a HeadlessHost; a job is a queue of steps, each a click
// as a user makes it (open the port, "读取", "设置", a switch) or a look at
// what the procedure left in the window. A step runs once the procedure
// started by the one before it has ended (none of its timers is armed), so
// several sessions on one EventLoop run side by side.
//
// The outcome is read off the window as a user reads it: the lines logged at
// the top of the receive view, the boxes, the selectors and boxes the read
// fills in. A failure is told with the dialog's own texts.
#pragma once

#include "app/config_dlg.h"
#include "cli/headless_host.h"
#include "cli/radio_settings.h"

#include <deque>
#include <functional>
#include <string>

class RadioSession
{
  public:
    RadioSession(EventLoop& loop, int port);
    ~RadioSession();
    RadioSession(const RadioSession&) = delete;
    RadioSession& operator=(const RadioSession&) = delete;

    std::string PortName() const { return "COM" + std::to_string(m_port); }

    // Jobs (call one, then Poll until Finished).
    // Finds the rate, checks the link and reads the settings into Before().
    void StartRead();
    // Reads, programs what differs from the profile, reads back into After().
    void StartApply(const RadioSettings& profile);

    // Runs the next step when the dialog is idle; call after every event.
    void Poll();
    bool Finished() const { return m_finished; }
    bool Failed() const { return !m_failure.empty(); }
    // UTF-8: the dialog's failure texts, "; " between them.
    const std::string& Failure() const { return m_failure; }
    const RadioSettings& Before() const { return m_before; }
    const RadioSettings& After() const { return m_after; }
    // A short word for the step in progress ("scan 19200", "program 3/8").
    std::string Progress() const;

  private:
    using Step = std::function<void()>;

    void Then(Step step) { m_steps.push_back(std::move(step)); }
    void Fail(const std::string& why);
    // A click on an enabled, visible control; a failure otherwise.
    void Click(int id);
    // Marks the log so the next judge sees only what the next click logs.
    void Mark();
    // Log lines since the mark that contain one of the texts (UTF-8), joined.
    std::string LoggedSince(std::initializer_list<const char*> texts) const;
    bool BoxesSince();

    // Each queues the steps of one part of a job.
    void Connect();
    void Read(RadioSettings& into);
    void Program();
    void SendSetting(std::function<bool()> wanted, std::function<void()> prepare, int button,
                     const char* failure);
    void ClosePort();

    int m_port;
    HeadlessHost m_host; // outlives the dialog: the port's destructor serves its deliveries
    CConfigDlg m_dlg;
    std::deque<Step> m_steps;
    size_t m_logMark = 0;
    size_t m_boxMark = 0;
    bool m_finished = false;
    std::string m_failure;
    std::string m_stage;
    RadioSettings m_before;
    RadioSettings m_after;
    RadioSettings m_profile;
};
