// Programming the eight channel frequencies (button 1029): validate every
// box, save the texts as typed, then the chain kProgramSteps
// (radio/chain_steps.cpp) sends one frame per channel a reply window apart,
// logs each acknowledgement and reads the frequencies back through the read's
// last two steps.
#include "radio/procedure_context.h"
#include "radio/procedure_steps.h"
#include "radio/procedures.h"

#include <string>

void StartProgramming(ProcedureContext& context)
{
    if (context.ProcedureRunning()) return;
    // No open-port check: the button is enabled only while the link is up.
    Control& button = context.ControlOf(RadioControl::Set);
    button.EnableWindow(false);
    for (int k = 1; k <= 8; ++k)
        context.FrequencyText(k) = context.FrequencyBox(k).GetWindowText();
    for (int k = 1; k <= 8; ++k)
        context.FrequencyMhz(k) = AtoF(context.FrequencyText(k));
    for (int k = 1; k <= 8; ++k) {
        if (InBand(context.FrequencyMhz(k))) continue;
        context.TellUser(Ui(std::to_string(k) + "通道频率输入错误，频率范围：450MHz—470MHz"));
        context.FrequencyBox(k).SetWindowText(Text());
        button.EnableWindow(true);
        return;
    }
    // A file that cannot be written does not stop the programming.
    context.SaveFrequencies();
    // The read-back's last step ends the procedure.
    context.BeginProcedure(Procedure::Program);
    context.ArmTimer(kProgramStartTimer, kFirstStepDelay);
    context.SetRadioBusy(true);
    context.ForgetReceived();
}
