// What the steps of a radio procedure may touch, and nothing more: the
// exchange with the radio, the log at the top of the receive view, the
// timers, the controls the procedures fill in and the outcome they build.
// The dialog implements it; the chains of steps (radio/chain_steps.cpp) and
// the step engine see the dialog only through it.
#pragma once

#include "platform/control.h"
#include "platform/text.h"
#include "radio/frames.h"
#include "radio/procedure_outcome.h"

#include <cstdint>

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

    // The controls and values the procedures own (channel 1-8).
    virtual Control& ChannelSelector() = 0;
    virtual Control& AirBaudSelector() = 0;
    virtual Control& PortBaudSelector() = 0;
    virtual Control& FrequencyBox(int channel) = 0;
    virtual Text& FrequencyText(int channel) = 0;  // as last read or typed
    virtual double& FrequencyMhz(int channel) = 0; // as last programmed
    // The set button works again once the procedure that runs has ended.
    virtual void EnableSetButtonAfter() = 0;
    // The radio listens at this rate now: the port goes there too.
    virtual void FollowRadioRate(int baud) = 0;

    // The outcome of the procedure that runs.
    virtual void NoteStep(Step step, Verdict verdict, int index = 0) = 0;
    virtual RadioValues& OutcomeValues() = 0;
    // The procedure's last step: the radio is no longer busy, the
    // accumulation is emptied, the buttons come back and the outcome is handed on.
    virtual void EndProcedure() = 0;

  protected:
    ~ProcedureContext() = default;
};
