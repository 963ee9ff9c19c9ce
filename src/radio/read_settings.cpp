// Reading the radio's settings: the chain kReadSteps (radio/chain_steps.cpp)
// reads the probe, the current channel, the eight channel frequencies and the
// air baud rate, each on its own so that one failure does not stop the later
// reads. Its last two steps are also the read-back after programming.
#include "radio/procedure_context.h"
#include "radio/procedure_steps.h"
#include "radio/procedures.h"

void StartRead(ProcedureContext& context)
{
    if (context.ProcedureRunning()) return;
    if (!context.PortOpenOrTell()) return;
    context.BeginProcedure(Procedure::Read);
    context.SetRadioBusy(true);
    context.ArmTimer(kReadStartTimer, kFirstStepDelay);
}
