// The one engine of the chains of steps (radio/procedure_steps.h): each step
// kills its timer, judges its window, sends, and arms the next step; the last
// step ends the procedure.
#include "radio/procedure_context.h"
#include "radio/procedure_steps.h"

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
