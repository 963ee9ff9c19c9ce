// The open/close toggle (button 1003) and the two control states it leaves.
#include "app/config_dlg.h"
#include "radio/procedure_steps.h"

#include "platform/encoding.h"
#include "platform/serial_line.h"
#include "radio/serial_rates.h"

#include <string>

namespace
{

constexpr int kWriteBufferSize = 2048;

std::string JoinedHolders(const std::vector<std::string>& holders)
{
    std::string joined;
    for (const std::string& h : holders)
        joined += (joined.empty() ? "" : "、") + h;
    return joined;
}

// The second line of a box about an open that found another device behind
// the port's name than the one the user chose.
Text ChosenDeviceReplacedText()
{
    return Ui("\n此串口名称现在指向另一个设备，不是选择时的那个设备，程序没有打开它。");
}

// "此串口不可用", and when the port was refused for a reason the user can act
// on (the system refused this user, another program has the port, it is the
// system's console), a second line with the reason and what to do about it.
Text PortUnavailableText(const LineError& why)
{
    Text text = Ui("此串口不可用");
    if (why.systemConsole) return text + Ui("\n这是本机的系统控制台，程序不会打开它，也不会向它发送任何数据。");
    if (why.otherDevice) return text + ChosenDeviceReplacedText();
    if (why.heldElsewhere && !why.holders.empty())
        return text + Ui("\n此串口正被其他程序使用：" + JoinedHolders(why.holders) + "。请先在那个程序中关闭它。");
    if (why.heldElsewhere) return text + Ui("\n此串口正被其他程序使用，请先在那个程序中关闭它。");
    if (!why.accessDenied) return text;
    // Joining the group helps only when the group itself may read and write.
    if (!why.deviceGroup.empty() && !why.inDeviceGroup && why.groupMayUse) {
        const std::string group = why.deviceGroup;
        return text + Ui("\n没有权限打开此串口：当前用户不在设备所属的 " + group +
                         " 组中。请运行 sudo usermod -aG " + group + " $USER，然后重新登录。");
    }
    if (!why.inDeviceGroup && !why.deviceOwner.empty())
        return text + Ui("\n没有权限打开此串口：设备属于用户 " + why.deviceOwner + "、组 " + why.deviceGroup +
                         "，权限为 " + why.deviceMode + "，加入该组也无法使用。请让管理员修改此设备的权限。");
    return text + Ui("\n没有权限打开此串口（") + Text(why.text) + Ui("）。");
}

} // namespace

Text CConfigDlg::WhyReopenFailed() const
{
    return LastLineError().otherDevice ? ChosenDeviceReplacedText() : Text();
}

void CConfigDlg::OnOpenClose()
{
    m_bPortOpen = m_bPortOpen == 0 ? 1 : 0;

    // The selected name, such as "COM3": every leading C, O and M goes, in any
    // order, so "MOC5" is port 5; no selection or no digits is port 0.
    const int selected = m_cboPort.GetCurSel();
    Text port = selected >= 0 ? m_cboPort.GetLBText(selected) : Text();
    port.TrimRight();
    port.TrimLeft();
    port.TrimLeft("COM");
    m_nPort = AtoI(port);

    m_nBaud = SerialRateAt(m_cboBaud.GetCurSel());

    if (m_bPortOpen == 1) {
        // The device an entry was listed with is the device opened: a name
        // that now means another device, or none, is refused and the list
        // shows what there is now.
        const PortEntry* entry = selected >= 0 ? m_portList.Find(m_cboPort.GetLBText(selected)) : nullptr;
        if (const Text changed = entry ? m_portList.ChangedSince(*entry) : Text(); !changed.IsEmpty()) {
            RefillPortSelector();
            Host().MessageBox(Ui("此串口不可用\n") + changed + Ui("，串口列表已刷新，请重新选择。"));
            ShowClosedState();
            return;
        }
        const std::string device =
            entry ? Cp936ToUtf8(entry->strDevice.bytes()) : DevicePathForPort(m_nPort, m_portList.Roots());
        m_strPortHolders = Ui(JoinedHolders(ProcessesHoldingDevice(device)));
        // The device opened now is the user's choice: every reopen of the
        // link search and the rate switch must reach that same device.
        m_comPort.RequireDevice(entry ? entry->node : DeviceNode{});
        if (m_comPort.OpenPort(&Host(), m_nPort, m_nBaud, m_cParity, m_nDataBits, m_nStopBits, m_dwCommEvents,
                               kWriteBufferSize) == 1) {
            m_comPort.RequireDevice(m_comPort.OpenedDevice());
            m_comPort.StartMonitor();
            RememberOpenedPort();
            m_cboBaud.EnableWindow(false);
            m_cboPort.EnableWindow(false);
            m_btnOpenClose.SetWindowText(Ui("关闭串口"));
            m_icoPortClosed.ShowWindow(false);
            m_icoPortOpen.ShowWindow(true);
            m_bPortOpen = 1;
            // Link establishment takes over from here; the test buttons keep
            // their state until it decides.
            BeginRadioProcedure(Procedure::Link);
            Host().SetTimer(kLinkStartTimer, kLinkStartDelay);
            return;
        }
        const LineError why = LastLineError();
        m_comPort.RequestClose();
        Host().MessageBox(PortUnavailableText(why));
        ShowClosedState();
        return;
    }

    m_comPort.RequestClose();
    m_cboBaud.EnableWindow(true);
    m_cboPort.EnableWindow(true);
    m_icoPortClosed.ShowWindow(true);
    m_icoPortOpen.ShowWindow(false);
    m_btnOpenClose.SetWindowText(Ui("打开串口"));
    m_bRadioBusy = 0;
    m_nRetries = kLinkRetryBudget;
    // Every procedure is a chain of timers: killing them all stops each one
    // at once. The view, the counters, the lists and the checks stay as they are.
    for (unsigned id = kFirstTimer; id <= kLastTimer; ++id)
        Host().KillTimer(id);
    ForgetRunningFrame();
    m_bPortOpen = 0;
    EndRadioProcedure(Ending::PortClosed);
    DisableLinkControls();
    ResetTestButtons();
}

// The device has disappeared: the port is closed as by the button, so the
// toggle shows the closed state and one click opens again, and auto-send is
// stopped and unchecked, so no frame is counted for a device that is not
// there. A port reopened since then on a device that is there stays open.
void CConfigDlg::OnDeviceGone()
{
    if (m_bPortOpen != 1) return;
    if (m_comPort.HasPort() && !m_comPort.DeviceGone()) return;
    OnOpenClose();
    m_chkAutoSend.SetCheck(0);
    m_bAutoSend = 0;
    MarkInView("设备已断开");
    WatchForReturn();
}

// The controls that only make sense with a port open.
void CConfigDlg::DisableLinkControls()
{
    for (Control* c : {&m_btnSwitchRadioBaud, &m_btnSwitchChannel, &m_btnRead, &m_btnSet, &m_chkTextDisplay,
                       &m_chkTextSend, &m_chkAutoSend, &m_chkFrameBreak})
        c->EnableWindow(false);
}

void CConfigDlg::ResetTestButtons()
{
    m_btnStartTest.ShowWindow(true);
    m_btnStartTest.EnableWindow(false);
    m_btnStopTest.ShowWindow(false);
    m_btnStopTest.EnableWindow(false);
}

// The closed state after an open that failed.
void CConfigDlg::ShowClosedState()
{
    EndRadioProcedure();
    m_cboBaud.EnableWindow(true);
    m_cboPort.EnableWindow(true);
    m_btnOpenClose.SetWindowText(Ui("打开串口"));
    m_icoPortClosed.ShowWindow(true);
    m_icoPortOpen.ShowWindow(false);
    DisableLinkControls();
    m_bPortOpen = 0;
    m_bRadioBusy = 0;
    m_nRetries = kLinkRetryBudget;
    ResetTestButtons();
}

// At another rate, as link establishment's scan does.
bool CConfigDlg::ReopenPort(int baud)
{
    m_comPort.RequestClose();
    m_nBaud = baud;
    if (m_comPort.OpenPort(&Host(), m_nPort, baud, m_cParity, m_nDataBits, m_nStopBits, m_dwCommEvents,
                           kWriteBufferSize) != 1)
        return false;
    m_comPort.StartMonitor();
    return true;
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

// The port a name means: "COMn" in any case (also as \\.\COMn), else the
// listed port whose device the path reaches; 0 for none.
int CConfigDlg::PortNumberNamed(const std::string& name)
{
    std::string bare = name.rfind("\\\\.\\", 0) == 0 ? name.substr(4) : name;
    if (bare.size() > 3 && (bare[0] | 0x20) == 'c' && (bare[1] | 0x20) == 'o' && (bare[2] | 0x20) == 'm' &&
        bare.find_first_not_of("0123456789", 3) == std::string::npos)
        return AtoI(Text(bare.substr(3)));
    std::vector<SerialPortName> ports;
    if (!m_portList.Enumerate(ports)) return 0;
    for (const SerialPortName& port : ports)
        if (SameDevice(port.device, name)) return port.number;
    return 0;
}

void CConfigDlg::OpenStartPort()
{
    if (m_strStartPort.empty()) return;
    const int number = PortNumberNamed(m_strStartPort);
    if (number <= 0) {
        Host().MessageBox(Ui("此串口不可用\n") + Ui(m_strStartPort) + Ui(" 不是本机的串口（COMn 或串口设备的路径）。"));
        return;
    }
    SelectPort(FormatText("COM%d", number));
    OnOpenClose();
}
