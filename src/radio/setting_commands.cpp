// Radio setting commands: the radio's serial baud rate (1031, timers 17-19),
// its current channel (1033, timers 20-27), its air baud rate (1042, timers
// 38, 39), the test working mode (1045 with timers 40, 41; 1047 with timer
// 42) and the default frequencies (1048). Each sends one catalogued request
// and judges the acknowledgement in a one-shot step (radio/result_steps.h).
#include "radio/procedure_context.h"
#include "radio/procedures.h"
#include "radio/result_steps.h"

namespace
{

constexpr const char* kDefaultFrequencies[8] = {
    "463.1250", "464.1250", "465.1250", "466.1250", "463.6250", "464.6250", "465.6250", "466.6250",
};

// The common start of every sending handler; false when it must end here.
bool BeginSend(ProcedureContext& context)
{
    if (context.ProcedureRunning()) return false;
    if (!context.PortOpenOrTell()) return false;
    context.ForgetReceived();
    return true;
}

void Send(ProcedureContext& context, const Request& request, Procedure procedure)
{
    context.BeginProcedure(procedure);
    context.SetRadioBusy(true);
    context.SendRequest(request);
}

// A switch acts only on an entry of its table; with none selected it ends
// after emptying the accumulation.
template <typename Row, size_t N>
const Row* Selected(const Control& selector, const std::array<Row, N>& table, int& index)
{
    index = selector.GetCurSel();
    if (index < 0 || index >= static_cast<int>(N)) return nullptr;
    return &table[static_cast<size_t>(index)];
}

} // namespace

void SwitchRadioBaud(ProcedureContext& context)
{
    if (!BeginSend(context)) return;
    int index = 0;
    const SerialRate* rate = Selected(context.RadioBaudSelector(), kSerialRates, index);
    if (rate == nullptr) return;
    Send(context, rate->switchRequest, Procedure::SwitchRadioBaud);
    context.ArmTimer(rate->switchTimer, kReplyWindow);
}

void SwitchChannel(ProcedureContext& context)
{
    if (!BeginSend(context)) return;
    int index = 0;
    const Request* request = Selected(context.ChannelSelector(), request::kSwitchChannel, index);
    if (request == nullptr) return;
    Send(context, *request, Procedure::SwitchChannel);
    const ResultStep* result = NthResult(Step::SwitchChannel, index);
    context.ArmTimer(result->timer, result->window);
}

void SwitchAirBaud(ProcedureContext& context)
{
    if (!BeginSend(context)) return;
    int index = 0;
    const Request* request = Selected(context.AirBaudSelector(), request::kSetAirBaud, index);
    if (request == nullptr) return;
    Send(context, *request, Procedure::SwitchAirBaud);
    context.RadioBaudSelector().SetCurSel(0);
    const ResultStep* result = NthResult(Step::SetAirBaud, index);
    context.ArmTimer(result->timer, result->window);
}

// The two test buttons swap at the press, whatever the radio answers.
void StartTest(ProcedureContext& context)
{
    if (!BeginSend(context)) return;
    Send(context, request::kStartTest1, Procedure::StartTest);
    context.RadioBaudSelector().SetCurSel(0);
    ShowTestButtons(context, true);
    context.ArmTimer(kStartTestTimer, kReplyWindow);
}

void StopTest(ProcedureContext& context)
{
    if (!BeginSend(context)) return;
    Send(context, request::kStopTest, Procedure::StopTest);
    context.RadioBaudSelector().SetCurSel(0);
    ShowTestButtons(context, false);
    context.ArmTimer(NthResult(Step::StopTest, 0)->timer, kReplyWindow);
}

// At a press the swap is shown at once, and the shown button works once the
// test command's procedure has ended.
void ShowTestButtons(ProcedureContext& context, bool testRunning)
{
    context.EnableButton(RadioControl::StartTest, !testRunning);
    context.ControlOf(RadioControl::StartTest).ShowWindow(!testRunning);
    context.EnableButton(RadioControl::StopTest, testRunning);
    context.ControlOf(RadioControl::StopTest).ShowWindow(testRunning);
}

// Only the boxes change: the set button takes them when it is pressed.
void FillDefaultFrequencies(ProcedureContext& context)
{
    for (int k = 1; k <= 8; ++k)
        context.FrequencyBox(k).SetWindowText(Text(kDefaultFrequencies[k - 1]));
}
