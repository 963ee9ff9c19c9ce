// Reading the radio's settings, timers 13-16 and 43: the probe, the current
// channel, the eight channel frequencies and the air baud rate, each read on
// its own so that one failure does not stop the later reads. Timers 16 and 43
// are also the read-back at the end of frequency programming.
#include "app/config_dlg.h"
#include "radio/reply_frame.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{

constexpr unsigned kReplyWindowMs = 500;
constexpr unsigned kFirstStepMs = 50;
// The frequency answer is cut to this many characters, NUL-padded.
constexpr int kFrequencyTextLength = 87;
constexpr int kChannels = 8;

void NextRead(CConfigDlg& dlg, const Request& request, unsigned nextTimer)
{
    dlg.SendRequest(request);
    dlg.Host().SetTimer(nextTimer, kReplyWindowMs);
    dlg.m_strRx.Empty();
}

void JudgeProbe(CConfigDlg& dlg)
{
    dlg.TakeReplyText();
    const bool answered = dlg.ProbeAnswered();
    dlg.LogAtTop(Ui(answered ? "电台连通\r\n" : "电台连接失败\r\n"));
    dlg.NoteStep(Step::Probe, answered ? Verdict::Ok : Verdict::NoReply);
}

// The channel digit follows the pattern. The window is accepted only when the
// number at its start, up to that digit, lies in 48-56: the answer's own "55",
// or a stray byte such as 50 before it.
void JudgeChannel(CConfigDlg& dlg)
{
    dlg.TakeReplyText();
    if (!dlg.ReplyMatches(reply::kChannel)) {
        dlg.LogAtTop(Ui("读取通道失败\r\n"));
        dlg.NoteStep(Step::ReadChannel, Verdict::NoReply);
        return;
    }
    // The head ends with the character right after the pattern.
    const int p = FindReplyFrame(g_strReply, reply::kChannel.text);
    const Text head = g_strReply.Left(p + static_cast<int>(reply::kChannel.text.size()) + 1);
    const int v = AtoI(head);
    if (v < 48 || v > 56) {
        dlg.LogAtTop(Ui("读取通道错误\r\n"));
        dlg.NoteStep(Step::ReadChannel, Verdict::OutOfRange);
        return;
    }
    const Text digit = head.Right(1);
    dlg.LogAtTop(Ui("当前通道：") + digit + Ui("通道\r\n"));
    // 0, 9 or a hex letter names no channel: the selector is left with none.
    const int index = AtoI(digit) - 1;
    const bool named = index >= 0 && index < dlg.m_cboChannel.GetCount();
    dlg.m_cboChannel.SetCurSel(named ? index : -1);
    dlg.NoteStep(Step::ReadChannel, named ? Verdict::Ok : Verdict::OutOfRange);
    if (named) dlg.OutcomeValues().channel = index + 1;
}

void JudgeFrequencies(CConfigDlg& dlg)
{
    dlg.TakeReplyText();
    if (!dlg.ReplyMatches(reply::kFrequencies)) {
        dlg.LogAtTop(Ui("读取频率失败\r\n"));
        dlg.NoteStep(Step::ReadFrequencies, Verdict::NoReply);
        return;
    }
    g_strReply = g_strReply.Mid(FindReplyFrame(g_strReply, reply::kFrequencies.text));
    char text[kFrequencyTextLength] = {};
    std::memcpy(text, g_strReply.c_str(),
                static_cast<size_t>(std::min(g_strReply.GetLength(), kFrequencyTextLength)));

    std::array<double, kChannels> read{};
    for (int i = 1; i <= kChannels; ++i) {
        // Channel i's field starts at data byte 1 + 3(i-1): its first two
        // digits and the next one hold N.
        const int at = 15 + 9 * (i - 1);
        read[static_cast<size_t>(i - 1)] = DecodeFrequencyField(text[at], text[at + 1], text[at + 3]);
    }
    // A frequency the radio cannot hold is no reading of it: the boxes keep theirs.
    if (!std::all_of(read.begin(), read.end(), InBand)) {
        dlg.LogAtTop(Ui("读取频率错误\r\n"));
        dlg.NoteStep(Step::ReadFrequencies, Verdict::OutOfRange);
        return;
    }
    dlg.m_strNum.Empty();
    for (int i = 1; i <= kChannels; ++i) {
        dlg.m_strFreq[i - 1].Format("%.4f", read[static_cast<size_t>(i - 1)]);
        dlg.m_strNum += FormatText("%d", i) + Ui("通道频率：") + dlg.m_strFreq[i - 1] + "\r\n";
    }
    dlg.LogAtTop(dlg.m_strNum);
    for (int i = 0; i < kChannels; ++i)
        dlg.m_editFreq[i].SetWindowText(dlg.m_strFreq[i]);
    dlg.NoteStep(Step::ReadFrequencies, Verdict::Ok);
    dlg.OutcomeValues().frequenciesMhz = read;
}

// 0 for 9600, 1 for 19200, -1 for neither. Of two whole answers the first counts.
int AirBaudAnswer(CConfigDlg& dlg)
{
    const bool answered = dlg.ReplyMatches(reply::kAirBaud9600) || dlg.ReplyMatches(reply::kAirBaud19200);
    if (!answered) return -1;
    const int at9600 = FindReplyFrame(g_strReply, reply::kAirBaud9600.text);
    const int at19200 = FindReplyFrame(g_strReply, reply::kAirBaud19200.text);
    return at19200 < 0 || (at9600 >= 0 && at9600 < at19200) ? 0 : 1;
}

void JudgeAirBaud(CConfigDlg& dlg)
{
    dlg.TakeReplyText();
    const int answer = AirBaudAnswer(dlg);
    if (answer == 0) {
        dlg.m_cboAirBaud.SetCurSel(0);
        dlg.LogAtTop(Ui("空中波特率为9600\r\n"));
        dlg.OutcomeValues().airBaud = 9600;
    } else if (answer == 1) {
        dlg.m_cboAirBaud.SetCurSel(1);
        dlg.LogAtTop(Ui("空中波特率为19200\r\n"));
        dlg.OutcomeValues().airBaud = 19200;
    } else {
        dlg.LogAtTop(Ui("超时错误\r\n"));
    }
    dlg.NoteStep(Step::ReadAirBaud, answer >= 0 ? Verdict::Ok : Verdict::NoReply);
}

} // namespace

void CConfigDlg::OnReadSettings()
{
    if (RadioProcedureRunning()) return;
    if (!PortOpenOrTell()) return;
    BeginRadioProcedure(Procedure::Read);
    m_bRadioBusy = 1;
    Host().SetTimer(13, kFirstStepMs);
}

void CConfigDlg::OnReadTimer(unsigned id)
{
    Host().KillTimer(id);
    switch (id) {
    case 13:
        SendRequest(request::kProbe);
        m_bRadioBusy = 1;
        Host().SetTimer(14, kReplyWindowMs);
        m_strRx.Empty();
        break;
    case 14:
        JudgeProbe(*this);
        NextRead(*this, request::kReadChannel, 15);
        break;
    case 15:
        JudgeChannel(*this);
        NextRead(*this, request::kReadFrequencies, 16);
        break;
    case 16:
        JudgeFrequencies(*this);
        NextRead(*this, request::kReadAirBaud, 43);
        break;
    case 43:
        JudgeAirBaud(*this);
        m_bRadioBusy = 0;
        m_strRx.Empty();
        EndRadioProcedure(); // of a read, or of programming with its read-back
        break;
    default:
        break;
    }
}
