// The steps of the read and programming chains (radio/procedure_steps.h):
// each judges its window through the reply judging and logs, fills in and
// notes what it found, through the procedures' context alone.
#include "radio/procedure_context.h"
#include "radio/procedure_steps.h"
#include "radio/reply_judging.h"

#include <string>

namespace
{

constexpr int kChannels = 8;

Text Channel(int k, const char* rest)
{
    return Ui(std::to_string(k) + rest);
}

// The last channel's lines stand apart from the read-back block above them.
Text ChannelResult(int k, bool acknowledged)
{
    const Text line = Channel(k, acknowledged ? "通道频率设置成功\r\n" : "通道频率设置失败\r\n");
    return k == 8 ? Text("\r\n\r\n\r\n") + line : line;
}

} // namespace

namespace chain
{

void JudgeProbe(ProcedureContext& context, int)
{
    const bool answered = ProbeAnswered(context.TakeReply());
    context.LogAtTop(Ui(answered ? "电台连通\r\n" : "电台连接失败\r\n"));
    context.NoteStep(Step::Probe, answered ? Verdict::Ok : Verdict::NoReply);
}

void JudgeChannel(ProcedureContext& context, int)
{
    const ChannelAnswer answer = JudgeChannelAnswer(context.TakeReply());
    if (answer.kind == ChannelAnswer::None) {
        context.LogAtTop(Ui("读取通道失败\r\n"));
        context.NoteStep(Step::ReadChannel, Verdict::NoReply);
        return;
    }
    if (answer.kind == ChannelAnswer::BadHead) {
        context.LogAtTop(Ui("读取通道错误\r\n"));
        context.NoteStep(Step::ReadChannel, Verdict::OutOfRange);
        return;
    }
    context.LogAtTop(Ui("当前通道：") + Text(std::string(1, answer.digit)) + Ui("通道\r\n"));
    // A digit that names no channel leaves the selector with none.
    Control& selector = context.ChannelSelector();
    const bool named = answer.channel != 0 && answer.channel <= selector.GetCount();
    selector.SetCurSel(named ? answer.channel - 1 : -1);
    context.NoteStep(Step::ReadChannel, named ? Verdict::Ok : Verdict::OutOfRange);
    if (named) context.OutcomeValues().channel = answer.channel;
}

void JudgeFrequencies(ProcedureContext& context, int)
{
    const FrequencyAnswer answer = JudgeFrequencyAnswer(context.TakeReply());
    if (answer.kind == FrequencyAnswer::None) {
        context.LogAtTop(Ui("读取频率失败\r\n"));
        context.NoteStep(Step::ReadFrequencies, Verdict::NoReply);
        return;
    }
    // The boxes keep what they hold.
    if (answer.kind == FrequencyAnswer::OutOfBand) {
        context.LogAtTop(Ui("读取频率错误\r\n"));
        context.NoteStep(Step::ReadFrequencies, Verdict::OutOfRange);
        return;
    }
    Text block;
    for (int k = 1; k <= kChannels; ++k) {
        Text& text = context.FrequencyText(k);
        text.Format("%.4f", answer.mhz[static_cast<size_t>(k - 1)]);
        block += FormatText("%d", k) + Ui("通道频率：") + text + "\r\n";
    }
    // The eight lines go in as one block, channel 1 on its first line.
    context.LogAtTop(block);
    for (int k = 1; k <= kChannels; ++k)
        context.FrequencyBox(k).SetWindowText(context.FrequencyText(k));
    context.NoteStep(Step::ReadFrequencies, Verdict::Ok);
    context.OutcomeValues().frequenciesMhz = answer.mhz;
}

void JudgeAirBaud(ProcedureContext& context, int)
{
    const int baud = JudgeAirBaudAnswer(context.TakeReply());
    if (baud == 9600) {
        context.AirBaudSelector().SetCurSel(0);
        context.LogAtTop(Ui("空中波特率为9600\r\n"));
    } else if (baud == 19200) {
        context.AirBaudSelector().SetCurSel(1);
        context.LogAtTop(Ui("空中波特率为19200\r\n"));
    } else {
        context.LogAtTop(Ui("超时错误\r\n"));
    }
    if (baud != 0) context.OutcomeValues().airBaud = baud;
    context.NoteStep(Step::ReadAirBaud, baud != 0 ? Verdict::Ok : Verdict::NoReply);
}

void JudgeProgrammed(ProcedureContext& context, int k)
{
    const bool acknowledged = Matches(context.TakeReply(), reply::kAck);
    context.LogAtTop(ChannelResult(k, acknowledged));
    context.NoteStep(Step::ProgramChannel, acknowledged ? Verdict::Ok : Verdict::NoReply, k);
    if (acknowledged)
        context.OutcomeValues().programmedMhz[static_cast<size_t>(k - 1)] = context.FrequencyMhz(k);
}

// The frame carries the frequency brought down to the 25 kHz grid, and that
// value becomes the channel's.
void ProgramChannel(ProcedureContext& context, int k)
{
    const FrequencyFrame frame = BuildFrequencyFrame(k, context.FrequencyMhz(k));
    context.FrequencyMhz(k) = frame.snappedMhz;
    context.SendFrame(frame.bytes.data(), static_cast<int>(frame.bytes.size()));
}

void EnableSetButton(ProcedureContext& context)
{
    context.EnableButton(RadioControl::Set, true);
}

} // namespace chain
