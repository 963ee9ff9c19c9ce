// Radio setting commands: the radio's serial baud rate (1031, timers 17-19),
// its current channel (1033, timers 20-27), its air baud rate (1042, timers
// 38, 39), the test working mode (1045 with timers 40, 41; 1047 with timer
// 42) and the default frequencies (1048). Each sends one catalogued request
// and judges the acknowledgement in a one-shot step.
#include "app/config_dlg.h"
#include "radio/procedure_steps.h"
#include "radio/serial_rates.h"

#include <string>

namespace
{

constexpr unsigned kStartTestSecondTimer = 41;

// One result step: its timer, the texts it logs, what it judges and, for the
// radio baud switch, the index the port baud selector shows on success (-1:
// none) and the rate the port follows the radio to.
struct ResultStep {
    unsigned timer;
    const char* success;
    const char* failure;
    Step step;
    int index; // the channel switched to, the test request; else 0
    int value; // the rate acknowledged, or 1/0 for the test mode on/off
    int portBaudIndex = -1;
    int portBaud = 0;
};

constexpr ResultStep kResults[] = {
    {20, "1通道切换成功\r\n", "1通道切换失败\r\n", Step::SwitchChannel, 1, 1},
    {21, "2通道切换成功\r\n", "2通道切换失败\r\n", Step::SwitchChannel, 2, 2},
    {22, "3通道切换成功\r\n", "3通道切换失败\r\n", Step::SwitchChannel, 3, 3},
    {23, "4通道切换成功\r\n", "4通道切换失败\r\n", Step::SwitchChannel, 4, 4},
    {24, "5通道切换成功\r\n", "5通道切换失败\r\n", Step::SwitchChannel, 5, 5},
    {25, "6通道切换成功\r\n", "6通道切换失败\r\n", Step::SwitchChannel, 6, 6},
    {26, "7通道切换成功\r\n", "7通道切换失败\r\n", Step::SwitchChannel, 7, 7},
    {27, "8通道切换成功\r\n", "8通道切换失败\r\n", Step::SwitchChannel, 8, 8},
    {38, "空中波特率切换成功\r\n", "空中波特率切换失败\r\n", Step::SetAirBaud, 0, 9600},
    {39, "空中波特率切换成功\r\n", "空中波特率切换失败\r\n", Step::SetAirBaud, 0, 19200},
    {41, "启动测试工作模式\r\n", "超时错误\r\n", Step::StartTest, 2, 1},
    {42, "停止测试工作模式\r\n", "超时错误\r\n", Step::StopTest, 0, 0},
};

// The radio-baud switch's result step for a row of the rate table.
constexpr ResultStep RadioBaudResult(size_t rate)
{
    const SerialRate& r = kSerialRates[rate];
    return {r.switchTimer,          r.switched, "波特率切换失败\r\n", Step::SetRadioBaud, 0, r.baud,
            static_cast<int>(rate), r.baud};
}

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

constexpr const char* kDefaultFrequencies[8] = {
    "463.1250", "464.1250", "465.1250", "466.1250", "463.6250", "464.6250", "465.6250", "466.6250",
};

// The common start of every sending handler; false when it must end here.
bool BeginSend(CConfigDlg& dlg)
{
    if (dlg.RadioProcedureRunning()) return false;
    if (!dlg.PortOpenOrTell()) return false;
    dlg.m_strRx.Empty();
    return true;
}

void Send(CConfigDlg& dlg, const Request& request, Procedure procedure)
{
    dlg.BeginRadioProcedure(procedure);
    dlg.m_bRadioBusy = 1;
    dlg.SendRequest(request);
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

// The radio listens at its new rate once it has acknowledged: the port goes
// there too, so the port baud selector and the line agree. A port that cannot
// be opened again is closed the way the open/close button closes it.
void FollowRadioBaud(CConfigDlg& dlg, int baud)
{
    if (dlg.m_nBaud == baud) return;
    if (dlg.ReopenPort(baud)) return;
    dlg.OnOpenClose();
    dlg.Host().MessageBox(Ui("此串口不可用"));
}

void RunResultStep(CConfigDlg& dlg, const ResultStep& step)
{
    dlg.TakeReplyText();
    const bool acknowledged = dlg.ReplyMatches(reply::kAck) != 0;
    if (acknowledged) {
        dlg.LogAtTop(Ui(step.success));
        if (step.portBaudIndex >= 0) dlg.m_cboBaud.SetCurSel(step.portBaudIndex);
        NoteAcknowledged(dlg.OutcomeValues(), step);
    } else {
        dlg.LogAtTop(Ui(step.failure));
    }
    dlg.NoteStep(step.step, acknowledged ? Verdict::Ok : Verdict::NoReply, step.index);
    dlg.m_bRadioBusy = 0;
    dlg.EndRadioProcedure();
    if (acknowledged && step.portBaud != 0) FollowRadioBaud(dlg, step.portBaud);
}

// Timer 40: the start's second request goes out whatever the first got.
void StartTestFirstResult(CConfigDlg& dlg)
{
    dlg.TakeReplyText();
    const bool acknowledged = dlg.ReplyMatches(reply::kAck) != 0;
    dlg.LogAtTop(Ui(acknowledged ? "启动测试工作模式\r\n" : "超时错误\r\n"));
    dlg.NoteStep(Step::StartTest, acknowledged ? Verdict::Ok : Verdict::NoReply, 1);
    dlg.SendRequest(request::kStartTest2);
    dlg.Host().SetTimer(kStartTestSecondTimer, kReplyWindow);
}

} // namespace

void CConfigDlg::OnSwitchRadioBaud()
{
    if (!BeginSend(*this)) return;
    int index = 0;
    const SerialRate* rate = Selected(m_cboRadioBaud, kSerialRates, index);
    if (rate == nullptr) return;
    Send(*this, rate->switchRequest, Procedure::SwitchRadioBaud);
    Host().SetTimer(rate->switchTimer, kReplyWindow);
}

void CConfigDlg::OnSwitchChannel()
{
    if (!BeginSend(*this)) return;
    int index = 0;
    const Request* request = Selected(m_cboChannel, request::kSwitchChannel, index);
    if (request == nullptr) return;
    Send(*this, *request, Procedure::SwitchChannel);
    Host().SetTimer(20 + static_cast<unsigned>(index), index == 5 ? kChannel6Window : kReplyWindow);
}

void CConfigDlg::OnSwitchAirBaud()
{
    if (!BeginSend(*this)) return;
    int index = 0;
    const Request* request = Selected(m_cboAirBaud, request::kSetAirBaud, index);
    if (request == nullptr) return;
    Send(*this, *request, Procedure::SwitchAirBaud);
    m_cboRadioBaud.SetCurSel(0);
    Host().SetTimer(38 + static_cast<unsigned>(index), kReplyWindow);
}

// The two test buttons swap at the press, whatever the radio answers.
void CConfigDlg::OnStartTest()
{
    if (!BeginSend(*this)) return;
    Send(*this, request::kStartTest1, Procedure::StartTest);
    m_cboRadioBaud.SetCurSel(0);
    ShowTestButtons(true);
    Host().SetTimer(40, kReplyWindow);
}

void CConfigDlg::OnStopTest()
{
    if (!BeginSend(*this)) return;
    Send(*this, request::kStopTest, Procedure::StopTest);
    m_cboRadioBaud.SetCurSel(0);
    ShowTestButtons(false);
    Host().SetTimer(42, kReplyWindow);
}

// At a press the swap is shown at once, and the shown button works once the
// test command's procedure has ended.
void CConfigDlg::ShowTestButtons(bool testRunning)
{
    EnableRadioButton(m_btnStartTest, !testRunning);
    m_btnStartTest.ShowWindow(!testRunning);
    EnableRadioButton(m_btnStopTest, testRunning);
    m_btnStopTest.ShowWindow(testRunning);
}

// Only the boxes change: the set button takes them when it is pressed.
void CConfigDlg::OnDefaultFrequencies()
{
    for (int k = 0; k < 8; ++k)
        m_editFreq[k].SetWindowText(Text(kDefaultFrequencies[k]));
}

void CConfigDlg::OnSettingTimer(unsigned id)
{
    Host().KillTimer(id);
    if (id == 40) {
        StartTestFirstResult(*this);
        return;
    }
    for (size_t rate = 0; rate < kSerialRates.size(); ++rate) {
        if (kSerialRates[rate].switchTimer == id) {
            RunResultStep(*this, RadioBaudResult(rate));
            return;
        }
    }
    for (const ResultStep& step : kResults) {
        if (step.timer == id) {
            RunResultStep(*this, step);
            return;
        }
    }
}
