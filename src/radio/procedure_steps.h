// The radio procedures' timings and their chains of steps, as data.
//
// Every step is a one-shot timer of the dialog: it kills its own timer,
// judges the reply window its predecessor opened (taking the received text),
// logs the outcome, sends its own request and arms the next step with the
// reply window, emptying what arrived before the send. A chain is a table of
// such steps run by one engine (RunChainStep, radio/step_engine.cpp) on the
// procedures' context (radio/procedure_context.h); link establishment,
// which branches on what it finds, is written out in radio/link.cpp with the
// same timings, and each setting command is one result step of the table in
// radio/setting_commands.cpp.
//
// Tests take their times from here: a procedure's duration is computed from
// its table, so a step added to a chain moves every time that follows it.
#pragma once

#include "radio/frames.h"
#include "radio/serial_rates.h"

#include <cstddef>
#include <cstdint>

// --- Timings (ms) ---
inline constexpr unsigned kReplyWindow = 500;    // what a step waits for its request's reply
inline constexpr unsigned kChannel6Window = 200; // the channel switch to channel 6 waits this instead
inline constexpr unsigned kFirstStepDelay = 50;  // from a press to a procedure's first step
inline constexpr unsigned kLinkStartDelay = 100; // from a successful open to the first probe
inline constexpr unsigned kLinkNextStepDelay =
    100;                                       // from the rate found to the link check; between its attempts
inline constexpr unsigned kNextScanDelay = 50; // between two scans over the rates
inline constexpr int kLinkRetryBudget = 3;     // scans, then link-check attempts

// --- Timer ids that other code arms or names ---
inline constexpr unsigned kLinkStartTimer = 2;  // reopen at the first rate and probe
inline constexpr unsigned kLinkCheckTimer = 6;  // first step of a link-check attempt
inline constexpr unsigned kReadStartTimer = 13; // the read's first step
inline constexpr unsigned kReadBackTimer = 16;  // judges the frequencies: also programming's read-back
inline constexpr unsigned kProgramStartTimer = 28;

class ProcedureContext;

// One step of a chain. judge(dlg, judged) judges the window (nullptr: none);
// then the step sends its request, or programs channel `programs`, or sends
// nothing; after(dlg) is what the step does besides; next is armed with
// `window` (next 0: the procedure ends here).
struct ChainStep {
    unsigned timer;
    void (*judge)(ProcedureContext&, int judged);
    int judged;
    const Request* request;
    int programs;
    void (*after)(ProcedureContext&);
    unsigned next;
    unsigned window;
};

// The judges and extras the chains use (radio/chain_steps.cpp).
namespace chain
{
void JudgeProbe(ProcedureContext& context, int);
void JudgeChannel(ProcedureContext& context, int);
void JudgeFrequencies(ProcedureContext& context, int);
void JudgeAirBaud(ProcedureContext& context, int);
void JudgeProgrammed(ProcedureContext& context, int channel);
void ProgramChannel(ProcedureContext& context, int channel); // builds and sends the channel's frame
void EnableSetButton(ProcedureContext& context);
} // namespace chain

// Reading the settings: probe, current channel, eight frequencies, air baud rate.
inline constexpr ChainStep kReadSteps[] = {
    {kReadStartTimer, nullptr, 0, &request::kProbe, 0, nullptr, 14, kReplyWindow},
    {14, chain::JudgeProbe, 0, &request::kReadChannel, 0, nullptr, 15, kReplyWindow},
    {15, chain::JudgeChannel, 0, &request::kReadFrequencies, 0, nullptr, kReadBackTimer, kReplyWindow},
    {kReadBackTimer, chain::JudgeFrequencies, 0, &request::kReadAirBaud, 0, nullptr, 43, kReplyWindow},
    {43, chain::JudgeAirBaud, 0, nullptr, 0, nullptr, 0, 0},
};

// Programming the eight channels, one frame each, then the read's last two
// steps read back what the radio holds. Timer 35 takes no part.
inline constexpr ChainStep kProgramSteps[] = {
    {kProgramStartTimer, nullptr, 0, nullptr, 1, nullptr, 29, kReplyWindow},
    {29, chain::JudgeProgrammed, 1, nullptr, 2, nullptr, 30, kReplyWindow},
    {30, chain::JudgeProgrammed, 2, nullptr, 3, nullptr, 31, kReplyWindow},
    {31, chain::JudgeProgrammed, 3, nullptr, 4, nullptr, 32, kReplyWindow},
    {32, chain::JudgeProgrammed, 4, nullptr, 5, nullptr, 33, kReplyWindow},
    {33, chain::JudgeProgrammed, 5, nullptr, 6, nullptr, 34, kReplyWindow},
    {34, chain::JudgeProgrammed, 6, nullptr, 7, nullptr, 36, kReplyWindow},
    {36, chain::JudgeProgrammed, 7, nullptr, 8, nullptr, 37, kReplyWindow},
    // Whatever the acknowledgements were, the button works again once the
    // read-back has shown what the radio now holds.
    {37, chain::JudgeProgrammed, 8, &request::kReadFrequencies, 0, chain::EnableSetButton, kReadBackTimer,
     kReplyWindow},
};

// Runs the chain step of timer id (nothing for an id no chain has).
void RunChainStep(ProcedureContext& context, unsigned id);

// The step of either chain with this timer; nullptr for none.
constexpr const ChainStep* FindChainStep(unsigned timer)
{
    for (const ChainStep& s : kReadSteps)
        if (s.timer == timer) return &s;
    for (const ChainStep& s : kProgramSteps)
        if (s.timer == timer) return &s;
    return nullptr;
}

// The compile-time walk follows timers, not pointers: GCC's null-pointer
// sanitizer (the ASan+UBSan build) refuses a pointer compared with null in a
// constant expression, so a pointer walk here does not compile there.
constexpr ChainStep ChainStepOf(unsigned timer) // timer 0: none
{
    for (const ChainStep& s : kReadSteps)
        if (s.timer == timer) return s;
    for (const ChainStep& s : kProgramSteps)
        if (s.timer == timer) return s;
    return {};
}
constexpr bool HasChainStep(unsigned timer)
{
    return timer != 0 && ChainStepOf(timer).timer == timer;
}

// When the step with timer `until` runs, in ms after the step `from` ran
// (following each step's next); until 0: the chain's last step. -1 when the
// chain does not reach it.
constexpr int64_t ChainTimeBetween(unsigned from, unsigned until)
{
    int64_t t = 0;
    for (unsigned timer = from; HasChainStep(timer);) {
        const ChainStep s = ChainStepOf(timer);
        if (s.timer == until || (until == 0 && s.next == 0)) return t;
        if (s.next == 0) break;
        t += s.window;
        timer = s.next;
    }
    return -1;
}

// From a press to its procedure's last step (where the procedure ends).
constexpr int64_t ChainDuration(unsigned first)
{
    return kFirstStepDelay + ChainTimeBetween(first, 0);
}

inline constexpr int64_t kReadDuration = ChainDuration(kReadStartTimer);
inline constexpr int64_t kProgramDuration = ChainDuration(kProgramStartTimer);
// From a press, when the step with this timer runs.
constexpr int64_t ReadStepAt(unsigned timer)
{
    return kFirstStepDelay + ChainTimeBetween(kReadStartTimer, timer);
}
constexpr int64_t ProgramStepAt(unsigned timer)
{
    return kFirstStepDelay + ChainTimeBetween(kProgramStartTimer, timer);
}

// Link establishment, in ms after the click on the open button.
// One scan probes every rate, a reply window each; one link-check attempt
// sends three frames a reply window apart and is judged a window after the last.
inline constexpr int64_t kScanDuration = static_cast<int64_t>(kSerialRates.size()) * kReplyWindow;
inline constexpr int64_t kLinkCheckDuration = 3 * kReplyWindow;
// The probe at rate row `rate` of the first scan is judged.
constexpr int64_t LinkFoundAt(size_t rate)
{
    return kLinkStartDelay + static_cast<int64_t>(rate + 1) * kReplyWindow;
}
inline constexpr int64_t kLinkFoundAtFirstRate = LinkFoundAt(0);
// Found at the first rate: the link is up once its first attempt is judged.
inline constexpr int64_t kLinkUpAtFirstRate = kLinkFoundAtFirstRate + kLinkNextStepDelay + kLinkCheckDuration;
// With no answer at all: the last scan ends, then the last attempt is judged.
inline constexpr int64_t kLinkScanGivesUpAt =
    kLinkStartDelay + kScanDuration + (kLinkRetryBudget - 1) * (kNextScanDelay + kScanDuration);
inline constexpr int64_t kLinkGivesUpAt =
    kLinkScanGivesUpAt + kLinkRetryBudget * (kLinkNextStepDelay + kLinkCheckDuration);
