// Link establishment, timers 2-9: find the serial rate at which the radio
// answers the probe (up to three scans over the rate table, in its order),
// then check the link (up to three attempts); the retry budget is shared by
// both phases. The steps are the table kLinkSteps (radio/procedure_steps.h);
// here is how its end leaves the controls.
#include "radio/procedure_context.h"
#include "radio/procedures.h"
#include "radio/procedure_steps.h"

namespace link_end
{

void ShowLinkUp(ProcedureContext& context)
{
    for (RadioControl c :
         {RadioControl::SwitchRadioBaud, RadioControl::SwitchChannel, RadioControl::Read, RadioControl::Set})
        context.ControlOf(c).EnableWindow(true);
    // The two test buttons share one place in the dialog.
    ShowTestButtons(context, false);
    for (RadioControl c : {RadioControl::SwitchAirBaud, RadioControl::TextDisplay, RadioControl::TextSend,
                           RadioControl::AutoSend, RadioControl::FrameBreak})
        context.ControlOf(c).EnableWindow(true);
}

// The port stays usable as a plain terminal.
void ShowLinkFailed(ProcedureContext& context)
{
    for (RadioControl c : {RadioControl::TextDisplay, RadioControl::TextSend, RadioControl::AutoSend})
        context.ControlOf(c).EnableWindow(true);
    for (RadioControl c : {RadioControl::SwitchRadioBaud, RadioControl::SwitchChannel, RadioControl::Read,
                           RadioControl::Set, RadioControl::SwitchAirBaud})
        context.ControlOf(c).EnableWindow(false);
    context.ControlOf(RadioControl::FrameBreak).EnableWindow(true);
}

} // namespace link_end
