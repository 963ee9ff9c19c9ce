/*
 * Carries the dialog through its life: start-up binds the controls, sets the defaults and restores
 * what was saved, and shut-down saves again, stops the timers and asks the port to close. In
 * between, the window host's events arrive here and are passed on by id: clicks through one table,
 * timers through another, received bytes and device loss by message number. The work itself is
 * done in the handlers these tables name, which share the dialog's members.
 */
#include "app/config_dlg.h"

#include "platform/port_names.h"
#include "radio/procedure_steps.h"
#include "radio/result_steps.h"
#include "radio/serial_rates.h"

#include <array>

Text g_strReply;

CConfigDlg::CConfigDlg(WindowHost& host) : m_hIcon(IDI_APPLE), m_host(host) {}

CConfigDlg::~CConfigDlg() = default;

// Ties each Control member to the host and its resource id. It has to run before any other step
// that touches a control.
void CConfigDlg::DoDataExchange()
{
    WindowHost* h = &m_host;
    m_btnStopTest.Bind(h, IDC_STOP_TEST);
    m_btnStartTest.Bind(h, IDC_START_TEST);
    m_cboAirBaud.Bind(h, IDC_AIR_BAUD);
    m_btnSwitchAirBaud.Bind(h, IDC_SWITCH_AIR_BAUD);
    m_icoPortOpen.Bind(h, IDC_ICON_OPEN);
    m_icoPortClosed.Bind(h, IDC_ICON_CLOSED);
    m_btnSet.Bind(h, IDC_SET);
    m_btnSend.Bind(h, IDC_SEND);
    m_btnRead.Bind(h, IDC_READ);
    m_btnSwitchChannel.Bind(h, IDC_SWITCH_CHANNEL);
    m_btnSwitchRadioBaud.Bind(h, IDC_SWITCH_RADIO_BAUD);
    m_lblTxFrames.Bind(h, IDC_TX_FRAMES);
    m_lblTxBytes.Bind(h, IDC_TX_BYTES);
    m_lblRxFrames.Bind(h, IDC_RX_FRAMES);
    m_lblRxBytes.Bind(h, IDC_RX_BYTES);
    m_viewRx.Bind(h, IDC_RX_VIEW);
    m_editPeriod.Bind(h, IDC_PERIOD);
    m_editSend.Bind(h, IDC_SEND_BOX);
    // Runs from channel 8 down to 1 and relies on consecutive ids: k = 8 binds index 7 to
    // IDC_FREQ1 + 7.
    for (int k = 8; k >= 1; --k)
        m_editFreq[k - 1].Bind(h, IDC_FREQ1 + k - 1);
    m_cboChannel.Bind(h, IDC_CHANNEL);
    m_cboRadioBaud.Bind(h, IDC_RADIO_BAUD);
    m_chkTextSend.Bind(h, IDC_TEXT_SEND);
    m_chkFrameBreak.Bind(h, IDC_FRAME_BREAK);
    m_chkAutoSend.Bind(h, IDC_AUTO_SEND);
    m_chkAutoClear.Bind(h, IDC_AUTO_CLEAR);
    m_chkTextDisplay.Bind(h, IDC_TEXT_DISPLAY);
    m_cboPort.Bind(h, IDC_PORT);
    m_cboBaud.Bind(h, IDC_BAUD);
    m_btnOpenClose.Bind(h, IDC_OPEN_CLOSE);
}

// Appends to the selector without emptying it first, so it suits only a list that is still empty,
// as at start-up.
void CConfigDlg::FillPortSelector()
{
    m_portList.LoadFromRegistry(m_host);
    for (int i = 0; i < m_portList.m_nCount; ++i) {
        const Text name = m_portList.GetNameAt(i);
        const int number = CPortList::PortNumberFromName(name);
        if (OfferedInSelector(number)) {
            // The tip must go to the row AddString returned: once a port has been skipped, that
            // row no longer equals i.
            const int index = m_cboPort.AddString(name);
            m_cboPort.SetItemTip(index, m_portList.TipAt(i));
        }
    }
}

// The order matters: controls are bound first, defaults come next, and saved values are restored
// over them afterwards.
int CConfigDlg::OnInitDialog()
{
    DoDataExchange();
    FillPortSelector();
    m_host.SetIcon(m_hIcon, true);
    m_host.SetIcon(m_hIcon, false);

    m_bPortOpen = 0;
    // The line format is no parity, eight data bits and one stop bit.
    m_cParity = 'N';
    m_nDataBits = 8;
    m_nStopBits = 1;
    m_dwCommEvents = 3;

    // These controls start disabled. The port selectors, the open button, the send button and
    // auto-clear are not in the list and are left as they are.
    for (Control* c : {&m_btnSwitchRadioBaud, &m_btnSwitchChannel, &m_btnRead, &m_btnSet, &m_btnSwitchAirBaud,
                       &m_btnStartTest, &m_btnStopTest, &m_chkTextDisplay, &m_chkTextSend, &m_chkAutoSend,
                       &m_chkFrameBreak})
        c->EnableWindow(false);

    m_icoPortClosed.ShowWindow(true);
    m_icoPortOpen.ShowWindow(false);
    m_cboPort.SetCurSel(0);
    m_cboBaud.SetCurSel(0);
    m_chkAutoClear.SetCheck(1);
    m_chkTextDisplay.SetCheck(1);
    m_chkTextSend.SetCheck(1);

    m_nAutoSendMs = 1000;
    // The box is filled from the member, so the period shown and the period held agree at 1000 ms.
    m_strNum.Format("%d", m_nAutoSendMs);
    m_editPeriod.SetWindowText(m_strNum);
    m_btnOpenClose.SetWindowText(Ui("打开串口"));

    m_nRxFrames = m_nRxBytes = m_nTxFrames = m_nTxBytes = 0;
    ShowCounter(m_lblRxFrames, m_nRxFrames);
    ShowCounter(m_lblRxBytes, m_nRxBytes);
    ShowCounter(m_lblTxFrames, m_nTxFrames);
    ShowCounter(m_lblTxBytes, m_nTxBytes);

    m_bRadioBusy = 0;
    m_nRetries = kLinkRetryBudget;
    m_bAutoSend = 0;

    // Restoring after the defaults lets saved values win. The menu follows the settings because it
    // is handed over in its present state, and the start port comes last, when the dialog is fully
    // set up.
    RestoreSendBox();
    RestoreFrequencies();
    RestoreSettings();
    SetupViewMenu();
    OpenStartPort();
    return 1;
}

int CConfigDlg::PreTranslateMessage(const WindowMessage& message)
{
    // Neither key may close the dialog, press a button or reach an edit box.
    if (message.message == WM_KEYDOWN && (message.wParam == static_cast<uintptr_t>(VK_ESCAPE) ||
                                          message.wParam == static_cast<uintptr_t>(VK_RETURN)))
        return 1;
    // Other keys are looked up as menu shortcuts together with the Ctrl state; the key is consumed
    // only if RunViewMenuEntry reports true.
    if (message.message == WM_KEYDOWN)
        return RunViewMenuEntry(ViewMenuEntryWithKey(int(message.wParam), message.ctrl)) ? 1 : 0;
    return 0;
}

void CConfigDlg::OnCommand(int controlId)
{
    struct Entry {
        int id;
        void (CConfigDlg::*handler)();
    };
    // A button needs a row here to have an effect; an id without one falls through to the menu
    // lookup below.
    static constexpr Entry kClicks[] = {
        {IDC_OPEN_CLOSE, &CConfigDlg::OnOpenClose},
        {IDC_CLEAR_COUNTERS, &CConfigDlg::OnClearCounters},
        {IDC_CLEAR_RX, &CConfigDlg::OnClearReceive},
        {IDC_SEND, &CConfigDlg::OnSend},
        {IDC_AUTO_SEND, &CConfigDlg::OnAutoSend},
        {IDC_READ, &CConfigDlg::OnReadSettings},
        {IDC_SWITCH_RADIO_BAUD, &CConfigDlg::OnSwitchRadioBaud},
        {IDC_SWITCH_CHANNEL, &CConfigDlg::OnSwitchChannel},
        {IDC_SET, &CConfigDlg::OnSetFrequencies},
        {IDC_START_TEST, &CConfigDlg::OnStartTest},
        {IDC_SWITCH_AIR_BAUD, &CConfigDlg::OnSwitchAirBaud},
        {IDC_STOP_TEST, &CConfigDlg::OnStopTest},
        {IDC_DEFAULTS, &CConfigDlg::OnDefaultFrequencies},
    };
    for (const Entry& e : kClicks) {
        if (e.id == controlId) {
            (this->*e.handler)();
            return;
        }
    }
    // Menu entries share this path with the buttons, so an id present in both tables would run
    // only the button's handler.
    RunViewMenuEntry(ViewMenuEntryWithId(controlId));
}

void CConfigDlg::OnTimer(unsigned timerId)
{
    using Case = void (CConfigDlg::*)(unsigned);
    // Index = timer id; ids 12 and 35 and those outside 1-43 have no case. A
    // step whose timer lies beyond kLastTimer does not compile here: raise it.
    static constexpr std::array<Case, kLastTimer + 1> kCases = [] {
        // Value-initialised, so a slot no line below fills stays null and its timer is ignored at
        // the dispatch.
        std::array<Case, kLastTimer + 1> t{};
        t[1] = &CConfigDlg::OnFrameEnd;
        // Filled from the step tables themselves, so a step added there is dispatched without a
        // change here.
        for (const LinkStep& s : kLinkSteps)
            t[s.timer] = &CConfigDlg::OnLinkTimer;
        t[10] = &CConfigDlg::OnAutoSendTimer;
        t[11] = &CConfigDlg::OnShowTimer;
        for (const ChainStep& s : kReadSteps)
            t[s.timer] = &CConfigDlg::OnChainTimer;
        for (const ResultStep& r : kResults)
            t[r.timer] = &CConfigDlg::OnSettingTimer;
        t[kStartTestTimer] = &CConfigDlg::OnSettingTimer;
        for (const ChainStep& s : kProgramSteps)
            t[s.timer] = &CConfigDlg::OnChainTimer;
        for (const SerialRate& r : kSerialRates)
            t[r.switchTimer] = &CConfigDlg::OnSettingTimer;
        return t;
    }();
    // The range test must come first, as an id beyond the table would otherwise be read past its
    // end.
    if (timerId < kCases.size() && kCases[timerId] != nullptr) (this->*kCases[timerId])(timerId);
    // The reconnect timer is compared by id instead of being entered in the table.
    if (timerId == kReconnectTimer) OnReconnectTimer(timerId);
}

// The dialog hands itself over as the procedure's context, through which the step reaches port,
// timers and controls; the id tells which step is due.
void CConfigDlg::OnLinkTimer(unsigned id)
{
    RunLinkStep(*this, id);
}

void CConfigDlg::OnChainTimer(unsigned id)
{
    RunChainStep(*this, id);
}

void CConfigDlg::OnSettingTimer(unsigned id)
{
    RunResultTimer(*this, id);
}

intptr_t CConfigDlg::OnMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    // Of the port's messages only a received byte and the loss of the device
    // are handled; the others reach the default procedure and have no effect.
    if (message == WM_USER + 7) return OnReceivedByte(wParam, lParam);
    if (message == WM_DEVICE_GONE) OnDeviceGone();
    return 0;
}

// A byte brings its own arrival time and keptWaiting flag, which OnMessage cannot carry: sent
// through there, it would count as having arrived now.
intptr_t CConfigDlg::OnSentMessage(const SentMessage& message, intptr_t lParam)
{
    if (message.message == WM_USER + 7)
        return OnReceivedByte(message.wParam, lParam, message.arrival, message.keptWaiting);
    return OnMessage(message.message, message.wParam, lParam);
}

void CConfigDlg::OnDestroy()
{
    // Nothing lost goes untold: one box names every file that could not be saved.
    Text failures;
    // The braced list is evaluated from left to right, so the send box is saved before the
    // settings. The middle entry saves nothing; it is the failure kept from an earlier frequency
    // save.
    for (const Text& line : {SaveSendBox(), m_strFreqSaveFailure, SaveSettings()})
        if (!line.IsEmpty()) failures += (failures.IsEmpty() ? Text() : Text("\n")) + line;
    if (!failures.IsEmpty()) m_host.MessageBox(failures);
    // Covers the whole id range, armed or not, so that no step is left to fire on a closing
    // dialog; the reconnect timer is stopped separately.
    for (unsigned id = kFirstTimer; id <= kLastTimer; ++id)
        m_host.KillTimer(id);
    m_host.KillTimer(kReconnectTimer);
    m_outcomes.End(Ending::PortClosed); // a procedure the closing window cut short
    // The log is stopped only after the procedure's outcome has been handed over.
    m_sessionLog.Stop();
    m_comPort.RequestClose();
}

// The window icon stands for the minimised window; the window system draws it.
void CConfigDlg::OnPaint() {}

int CConfigDlg::OnQueryDragIcon()
{
    return m_hIcon;
}
