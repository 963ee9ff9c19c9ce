// The one engine of the tables of steps (radio/procedure_steps.h): each step
// kills its timer, judges its window, sends, and arms the next step; the last
// step ends the procedure. A chain's steps go one way; a link step takes one
// of its branches by what it found and by the retry budget.
#include "radio/procedure_context.h"
#include "radio/procedure_steps.h"
#include "radio/reply_judging.h"

void RunChainStep(ProcedureContext& context, unsigned id)
{
    context.KillTimer(id);
    const ChainStep* step = FindChainStep(id);
    if (step == nullptr) return;
    if (step->judge != nullptr) step->judge(context, step->judged);
    const bool sends = step->request != nullptr || step->programs != 0;
    if (step->request != nullptr) context.SendRequest(*step->request);
    if (step->programs != 0) chain::ProgramChannel(context, step->programs);
    if (step->after != nullptr) step->after(context);
    if (step->next == 0) {
        context.EndProcedure(); // of a read, or of programming with its read-back
        return;
    }
    context.ArmTimer(step->next, step->window);
    // The next window holds only what arrives after the send.
    if (sends) context.ForgetReceived();
}

namespace
{

bool Answered(LinkJudge judge, const Text& window)
{
    if (judge == LinkJudge::ProbeAnswer) return ProbeAnswered(window);
    if (judge == LinkJudge::Acknowledged) return Matches(window, reply::kAck);
    return true;
}

// A branch of a link step, in its order; `verdict` is noted after the log
// lines (nullptr: nothing is noted).
void TakeLinkBranch(ProcedureContext& context, const LinkStep& step, const LinkBranch& branch, const Verdict* verdict)
{
    // Newest first: the programs that share the port go on the line below.
    if (branch.namesHolders && !context.PortHolders().IsEmpty())
        context.LogAtTop(Ui("此串口还被其他程序打开：") + context.PortHolders() + Ui("，电台的应答可能被它取走\r\n"));
    if (branch.log != nullptr) context.LogAtTop(Ui(branch.log));
    if (verdict != nullptr) {
        context.NoteStep(step.step, *verdict);
        if (*verdict == Verdict::Ok) {
            // The radio answers at the rate the port is at.
            context.OutcomeValues().serialBaud = context.PortBaud();
            if (step.rate >= 0) context.PortBaudSelector().SetCurSel(step.rate);
        }
    }
    if (branch.refills) context.LinkRetries() = kLinkRetryBudget;
    if (branch.ends != LinkEnd::None) {
        context.EndProcedure();
        if (branch.ends == LinkEnd::Up) link_end::ShowLinkUp(context);
        else link_end::ShowLinkFailed(context);
        return;
    }
    if (branch.opens >= 0) {
        if (!context.ReopenPort(kSerialRates[static_cast<size_t>(branch.opens)].baud)) {
            const Text why = context.WhyReopenFailed();
            // The busy flag keeps its value: the user closes the port to start
            // again. The buttons are as they were before the open.
            context.NoteStep(Step::RateScan, Verdict::PortFailed);
            context.AbandonProcedure(Ending::PortFailed);
            context.TellUser(Ui("检测波特率时，打开串口失败") + why);
            return;
        }
        context.SetRadioBusy(true);
        context.ForgetReceived();
    }
    if (branch.request != nullptr) context.SendRequest(*branch.request);
    if (branch.forgets) context.ForgetReceived();
    if (branch.next != 0) context.ArmTimer(branch.next, branch.delay);
}

} // namespace

void RunLinkStep(ProcedureContext& context, unsigned id)
{
    context.KillTimer(id);
    const LinkStep* step = nullptr;
    for (const LinkStep& s : kLinkSteps)
        if (s.timer == id) step = &s;
    if (step == nullptr) return;
    if (step->judge == LinkJudge::None) {
        TakeLinkBranch(context, *step, step->found, nullptr);
        return;
    }
    const bool answered = Answered(step->judge, context.TakeReply());
    const bool judges = step->judge != LinkJudge::Dropped;
    static constexpr Verdict kOk = Verdict::Ok;
    static constexpr Verdict kNoReply = Verdict::NoReply;
    if (answered) {
        TakeLinkBranch(context, *step, step->found, judges ? &kOk : nullptr);
        return;
    }
    // Only a miss that spends the last of the budget is noted.
    if (step->spends && --context.LinkRetries() == 0) {
        TakeLinkBranch(context, *step, step->spent, &kNoReply);
        return;
    }
    TakeLinkBranch(context, *step, step->missed, nullptr);
}
