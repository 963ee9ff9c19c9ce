// What the radio procedures may touch, and nothing more: the exchange with
// the radio, the log at the top of the receive view, the timers, the port's
// rate, the controls the procedures own and the outcome they build. The
// dialog implements it (app/); everything in radio/ sees the dialog only
// through it: the buttons' entries (radio/procedures.h), the step engine and
// the steps of every table (radio/procedure_steps.h, radio/result_steps.h).
#pragma once

#include "platform/control.h"
#include "platform/text.h"
#include "radio/frames.h"
#include "radio/procedure_outcome.h"

#include <cstdint>

// The buttons and check boxes the procedures enable, disable and show.
enum class RadioControl {
    Read,            // "读取" (1028)
    Set,             // "设置" (1029)
    SwitchRadioBaud, // 1031
    SwitchChannel,   // 1033
    SwitchAirBaud,   // 1042
    StartTest,       // "启动测试" (1045)
    StopTest,        // "停止测试" (1047)
    TextDisplay,     // "文本显示" (1005)
    TextSend,        // "文本" (1013)
    AutoSend,        // "自动发送" (1016)
    FrameBreak,      // "帧换行" (1006)
};

class ProcedureContext
{
  public:
    // The exchange: a catalogued request or a built frame goes out and is counted.
    virtual void SendRequest(const Request& request) = 0;
    virtual void SendFrame(const uint8_t* bytes, int count) = 0;
    // What arrived in the reply window, trimmed; the accumulation starts anew.
    virtual const Text& TakeReply() = 0;
    // Drops what arrived so far: the next window holds only what follows.
    virtual void ForgetReceived() = 0;
    virtual void LogAtTop(const Text& text) = 0;
    virtual void ArmTimer(unsigned id, unsigned ms) = 0;
    virtual void KillTimer(unsigned id) = 0;
    // A modal box with an OK button.
    virtual void TellUser(const Text& text) = 0;

    // One procedure at a time: Begin starts its outcome and locks the buttons
    // that start another.
    virtual bool ProcedureRunning() const = 0;
    virtual void BeginProcedure(Procedure procedure) = 0;
    // While busy, received bytes are kept as hex for the steps, not shown.
    virtual void SetRadioBusy(bool busy) = 0;
    // The procedure's last step: the radio is no longer busy, the
    // accumulation is emptied, the buttons come back and the outcome is handed on.
    virtual void EndProcedure() = 0;
    // Ends the outcome and unlocks the buttons only: the busy flag and the
    // accumulation stay (the user closes the port to start again).
    virtual void AbandonProcedure(Ending ending) = 0;

    // The port: the open-port check of the radio buttons (false: the user
    // was told), reopening at another rate (false: it could not be opened),
    // the rate it is at, the programs that had its device open when it was
    // opened ("ModemManager (812)"; empty for none).
    virtual bool PortOpenOrTell() = 0;
    virtual bool ReopenPort(int baud) = 0;
    // After a failed reopen: a second line for its box when the port's name
    // now reaches another device than the one opened first, else nothing.
    virtual Text WhyReopenFailed() const = 0;
    virtual int PortBaud() const = 0;
    virtual const Text& PortHolders() const = 0;
    // The radio listens at this rate now: the port goes there too.
    virtual void FollowRadioRate(int baud) = 0;
    // Link establishment's retry budget, shared by the scans and the link checks.
    virtual int& LinkRetries() = 0;

    // The controls and values the procedures own (channel 1-8).
    virtual Control& ControlOf(RadioControl which) = 0;
    // Enables or disables a button now, or, while a procedure runs, once it ends.
    virtual void EnableButton(RadioControl which, bool enable) = 0;
    virtual Control& ChannelSelector() = 0;
    virtual Control& AirBaudSelector() = 0;
    virtual Control& PortBaudSelector() = 0;
    virtual Control& RadioBaudSelector() = 0;
    virtual Control& FrequencyBox(int channel) = 0;
    virtual Text& FrequencyText(int channel) = 0;  // as last read or typed
    virtual double& FrequencyMhz(int channel) = 0; // as last programmed
    // The texts of the eight boxes are kept for the next run.
    virtual void SaveFrequencies() = 0;

    // The outcome of the procedure that runs.
    virtual void NoteStep(Step step, Verdict verdict, int index = 0) = 0;
    virtual RadioValues& OutcomeValues() = 0;

  protected:
    ~ProcedureContext() = default;
};
