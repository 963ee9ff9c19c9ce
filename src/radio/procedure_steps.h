// The radio procedures' timings and their chains of steps, as data.
//
// Every step is a one-shot timer of the dialog: it kills its own timer,
// judges the reply window its predecessor opened (taking the received text),
// logs the outcome, sends its own request and arms the next step with the
// reply window, emptying what arrived before the send. A chain is a table of
// such steps run by one engine (RunChainStep, radio/step_engine.cpp) on the
// procedures' context (radio/procedure_context.h). Link establishment,
// which branches on what it finds, is a table of steps with a branch for a
// reply found, one for a reply missed and one for the retry budget spent
// (kLinkSteps, run by RunLinkStep), and each setting command is one result
// step of the table in radio/result_steps.h.
//
// Tests take their times from here: a procedure's duration is computed from
// its table, so a step added to a chain moves every time that follows it.
#pragma once

#include "radio/frames.h"
#include "radio/procedure_outcome.h"
#include "radio/serial_rates.h"

#include <array>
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
inline constexpr unsigned kLinkJudgeTimer = 9;  // judges a link-check attempt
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

// --- Link establishment: the rate scan, then the link check ---
//
// A link step kills its timer and, if it judges anything, takes the window
// and judges it; then it takes one branch: found (always, for a step that
// judges nothing), missed, or, where a miss spends the retry budget and that
// was the last of it, spent. A branch logs its text, notes the judgement,
// may refill the budget or end the procedure, may reopen the port at a rate
// of the rate table (setting the busy flag and dropping what arrived), sends
// its request, may drop what arrived, and arms the next step with its delay.

// What a link step looks for in the window before it.
enum class LinkJudge {
    None,         // nothing: the window is left for a later step
    Dropped,      // the window is taken and not evaluated
    ProbeAnswer,  // either answer of the probe
    Acknowledged, // the acknowledgement
};

// How the procedure ends in a branch.
enum class LinkEnd {
    None,   // it goes on
    Up,     // the radio buttons and the terminal check boxes are enabled
    Failed, // the port stays usable as a plain terminal only
};

struct LinkBranch {
    const char* log = nullptr; // logged at the top first (nullptr: nothing)
    bool namesHolders = false; // a line naming the programs that share the port goes below it
    bool refills = false;      // the retry budget is full again
    LinkEnd ends = LinkEnd::None;
    int opens = -1;                   // the rate row the port is reopened at (-1: it stays)
    const Request* request = nullptr; // sent
    bool forgets = false;             // what arrived is dropped, after the send
    unsigned next = 0;                // armed with delay
    unsigned delay = 0;
};

struct LinkStep {
    unsigned timer;
    LinkJudge judge;
    Step step;        // what a found or spent branch notes
    int rate;         // the scan's rate row at this step (-1: not a scan step)
    LinkBranch found; // a found reply selects the rate and notes the port's rate as the radio's
    LinkBranch missed;
    bool spends; // a miss spends one of the budget; the last one takes spent
    LinkBranch spent;
};

// Reopens at rate row `rate` and probes; the rate's scan step judges the answer.
constexpr LinkBranch ProbeAt(size_t rate)
{
    return {.opens = static_cast<int>(rate),
            .request = &request::kProbe,
            .next = kSerialRates[rate].scanTimer,
            .delay = kReplyWindow};
}

// The probe at a rate: found, the link check follows; missed, the next rate
// is probed; at the last rate a miss scans again, until the budget is spent
// and the link check is tried at that rate all the same.
constexpr LinkStep ScanStep(size_t rate)
{
    const bool last = rate + 1 == kSerialRates.size();
    LinkStep s{.timer = kSerialRates[rate].scanTimer,
               .judge = LinkJudge::ProbeAnswer,
               .step = Step::RateScan,
               .rate = static_cast<int>(rate),
               .found = {.log = kSerialRates[rate].found,
                         .refills = true,
                         .forgets = last,
                         .next = kLinkCheckTimer,
                         .delay = kLinkNextStepDelay},
               .missed = {},
               .spends = last,
               .spent = {}};
    if (!last) {
        s.missed = ProbeAt(rate + 1);
        return s;
    }
    s.missed = {.forgets = true, .next = kLinkStartTimer, .delay = kNextScanDelay};
    s.spent = {.log = "检测波特率失败\r\n",
               .namesHolders = true,
               .refills = true,
               .forgets = true,
               .next = kLinkCheckTimer,
               .delay = kLinkNextStepDelay};
    return s;
}

// Timer 2, one scan step per rate (in the table's order), then one link-check
// attempt: the fixed frame, the probe (whatever answered the frame dropped),
// the link check (the probe's answer taken and not evaluated), and only the
// acknowledgement decides.
inline constexpr auto kLinkSteps = [] {
    std::array<LinkStep, kSerialRates.size() + 5> t{};
    size_t n = 0;
    t[n++] = {kLinkStartTimer, LinkJudge::None, Step::RateScan, -1, ProbeAt(0), {}, false, {}};
    for (size_t rate = 0; rate < kSerialRates.size(); ++rate)
        t[n++] = ScanStep(rate);
    t[n++] = {kLinkCheckTimer, LinkJudge::None, Step::LinkCheck, -1,
              {.request = &request::kFixedFrame, .next = 7, .delay = kReplyWindow}, {}, false, {}};
    t[n++] = {7, LinkJudge::None, Step::LinkCheck, -1,
              {.request = &request::kProbe, .forgets = true, .next = 8, .delay = kReplyWindow}, {}, false, {}};
    t[n++] = {8, LinkJudge::Dropped, Step::LinkCheck, -1,
              {.request = &request::kLinkCheck, .forgets = true, .next = kLinkJudgeTimer, .delay = kReplyWindow},
              {}, false, {}};
    t[n++] = {kLinkJudgeTimer,
              LinkJudge::Acknowledged,
              Step::LinkCheck,
              -1,
              {.log = "电台连通\r\n", .ends = LinkEnd::Up},
              {.next = kLinkCheckTimer, .delay = kLinkNextStepDelay},
              true,
              {.log = "电台连接失败\r\n", .ends = LinkEnd::Failed}};
    return t;
}();

// How the link's end leaves the controls (radio/link.cpp).
namespace link_end
{
void ShowLinkUp(ProcedureContext& context);
void ShowLinkFailed(ProcedureContext& context);
} // namespace link_end

// Runs the link step of timer id (nothing for an id the link has not).
void RunLinkStep(ProcedureContext& context, unsigned id);

// The link step with this timer; one with timer 0 for none.
constexpr LinkStep LinkStepOf(unsigned timer)
{
    for (const LinkStep& s : kLinkSteps)
        if (s.timer == timer) return s;
    return {};
}

// When the step with timer `until` runs for the nth time (from 0), in ms
// after the click on the open button, with a radio that answers the probe at
// rate row `answersAt` only and acknowledges the link check (-1: a radio that
// answers nothing); -1 when the procedure ends before. The budget is spent
// as the engine spends it.
constexpr int64_t LinkStepAt(unsigned until, int answersAt, int nth = 0)
{
    int64_t t = kLinkStartDelay;
    int retries = kLinkRetryBudget;
    for (unsigned timer = kLinkStartTimer; timer != 0 && LinkStepOf(timer).timer == timer;) {
        const LinkStep s = LinkStepOf(timer);
        if (s.timer == until && nth-- == 0) return t;
        const bool found = s.judge == LinkJudge::None || s.judge == LinkJudge::Dropped ||
                           (s.judge == LinkJudge::ProbeAnswer ? s.rate == answersAt : answersAt >= 0);
        const LinkBranch b = found ? s.found : !s.spends || --retries != 0 ? s.missed : s.spent;
        if (b.refills) retries = kLinkRetryBudget;
        if (b.ends != LinkEnd::None || b.next == 0) break;
        t += b.delay;
        timer = b.next;
    }
    return -1;
}

// Link establishment, in ms after the click on the open button.
// One scan probes every rate, a reply window each; one link-check attempt
// sends three frames a reply window apart and is judged a window after the last.
inline constexpr unsigned kLastScanTimer = kSerialRates.back().scanTimer;
inline constexpr int64_t kScanDuration = LinkStepAt(kLastScanTimer, -1) - kLinkStartDelay;
inline constexpr int64_t kLinkCheckDuration = LinkStepAt(kLinkJudgeTimer, 0) - LinkStepAt(kLinkCheckTimer, 0);
// The probe at rate row `rate` of the first scan is judged.
constexpr int64_t LinkFoundAt(size_t rate)
{
    return LinkStepAt(kSerialRates[rate].scanTimer, static_cast<int>(rate));
}
inline constexpr int64_t kLinkFoundAtFirstRate = LinkFoundAt(0);
// Found at the first rate: the link is up once its first attempt is judged.
inline constexpr int64_t kLinkUpAtFirstRate = LinkStepAt(kLinkJudgeTimer, 0);
// With no answer at all: the last scan ends, then the last attempt is judged.
inline constexpr int64_t kLinkScanGivesUpAt = LinkStepAt(kLastScanTimer, -1, kLinkRetryBudget - 1);
inline constexpr int64_t kLinkGivesUpAt = LinkStepAt(kLinkJudgeTimer, -1, kLinkRetryBudget - 1);
