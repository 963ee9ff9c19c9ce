// Radio setting commands: the radio's serial baud rate (1031, timers 17-19),
// its current channel (1033, timers 20-27), its air baud rate (1042, timers
// 38, 39), the test working mode (1045 with timers 40, 41; 1047 with timer
// 42) and the default frequencies (1048). Each sends one catalogued request
// and judges the acknowledgement in a one-shot step.
#include "app/config_dlg.h"
#include "radio/result_steps.h"

#include <string>

namespace
{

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
    const ResultStep* result = NthResult(Step::SwitchChannel, index);
    Host().SetTimer(result->timer, result->window);
}

void CConfigDlg::OnSwitchAirBaud()
{
    if (!BeginSend(*this)) return;
    int index = 0;
    const Request* request = Selected(m_cboAirBaud, request::kSetAirBaud, index);
    if (request == nullptr) return;
    Send(*this, *request, Procedure::SwitchAirBaud);
    m_cboRadioBaud.SetCurSel(0);
    const ResultStep* result = NthResult(Step::SetAirBaud, index);
    Host().SetTimer(result->timer, result->window);
}

// The two test buttons swap at the press, whatever the radio answers.
void CConfigDlg::OnStartTest()
{
    if (!BeginSend(*this)) return;
    Send(*this, request::kStartTest1, Procedure::StartTest);
    m_cboRadioBaud.SetCurSel(0);
    ShowTestButtons(true);
    Host().SetTimer(kStartTestTimer, kReplyWindow);
}

void CConfigDlg::OnStopTest()
{
    if (!BeginSend(*this)) return;
    Send(*this, request::kStopTest, Procedure::StopTest);
    m_cboRadioBaud.SetCurSel(0);
    ShowTestButtons(false);
    Host().SetTimer(NthResult(Step::StopTest, 0)->timer, kReplyWindow);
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

// The radio listens at its new rate once it has acknowledged: the port goes
// there too, so the port baud selector and the line agree. A port that cannot
// be opened again is closed the way the open/close button closes it.
void CConfigDlg::FollowRadioRate(int baud)
{
    if (m_nBaud == baud) return;
    if (ReopenPort(baud)) return;
    const Text why = WhyReopenFailed();
    OnOpenClose();
    Host().MessageBox(Ui("此串口不可用") + why);
}

void CConfigDlg::OnSettingTimer(unsigned id)
{
    RunResultTimer(*this, id);
}
