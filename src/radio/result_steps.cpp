/*
 * Finishes a setting command when its reply timer fires. The timer id picks a result row, which
 * says what to log, record and select once the reply is judged. Each row's step ends the
 * procedure; timer 40 instead sends the second test request and arms timer 41, whose row ends it.
 */
#include "radio/result_steps.h"

#include "radio/procedure_context.h"
#include "radio/reply_judging.h"

namespace
{

// What the radio now holds, once it has acknowledged the step.
void NoteAcknowledged(RadioValues& values, const ResultStep& step)
{
    switch (step.step) {
    case Step::SetRadioBaud:
        values.serialBaud = step.value;
        break;
    case Step::SwitchChannel:
        values.channel = step.value;
        break;
    case Step::SetAirBaud:
        values.airBaud = step.value;
        break;
    case Step::StartTest:
    case Step::StopTest:
        values.testMode = step.value != 0;
        break;
    default:
        break;
    }
}

void RunResultStep(ProcedureContext& context, const ResultStep& step)
{
    const bool acknowledged = Matches(context.TakeReply(), reply::kAck);
    if (acknowledged) {
        context.LogAtTop(Ui(step.success));
        // Entry 0 is a real selection (9600), so -1 marks none.
        if (step.portBaudIndex >= 0) context.PortBaudSelector().SetCurSel(step.portBaudIndex);
        NoteAcknowledged(context.OutcomeValues(), step);
    } else {
        context.LogAtTop(Ui(step.failure));
    }
    context.NoteStep(step.step, acknowledged ? Verdict::Ok : Verdict::NoReply, step.index);
    context.EndProcedure();
    // Nonzero only for radio-baud rows: the port moves only once the radio has acknowledged the
    // new rate.
    if (acknowledged && step.portBaud != 0) context.FollowRadioRate(step.portBaud);
}

// The start's second request goes out whatever the first got.
void StartTestFirstResult(ProcedureContext& context)
{
    const bool acknowledged = Matches(context.TakeReply(), reply::kAck);
    context.LogAtTop(Ui(acknowledged ? "启动测试工作模式\r\n" : "超时错误\r\n"));
    // Test mode is not recorded here; only the second request's acknowledgement sets it.
    context.NoteStep(Step::StartTest, acknowledged ? Verdict::Ok : Verdict::NoReply, 1);
    context.SendRequest(request::kStartTest2);
    context.ArmTimer(NthResult(Step::StartTest, 0)->timer, kReplyWindow);
}

} // namespace

bool RunResultTimer(ProcedureContext& context, unsigned id)
{
    if (id == kStartTestTimer) {
        context.KillTimer(id);
        StartTestFirstResult(context);
        return true;
    }
    // These rows are built from the rate table, not held in kResults: id 18 gives rate 1, 19200.
    for (size_t rate = 0; rate < kSerialRates.size(); ++rate) {
        if (kSerialRates[rate].switchTimer == id) {
            context.KillTimer(id);
            RunResultStep(context, RadioBaudResult(rate));
            return true;
        }
    }
    for (const ResultStep& step : kResults) {
        if (step.timer == id) {
            context.KillTimer(id);
            RunResultStep(context, step);
            return true;
        }
    }
    return false;
}
