// Reopening the port when the device that went away comes back: after the
// device is lost, timer 50 looks for it in the port namespace every 500 ms
// and, once it is there, opens it through the open/close toggle (baud scan
// and link check as on any open). The box that told of the loss does not
// hold that up: it is closed then, as its OK button would. The loss and the
// return are marked in the view and the session log.
#include "app/config_dlg.h"

#include <vector>

namespace
{

constexpr unsigned kLookEveryMs = 500;

} // namespace

DescribeDeviceFn DescribeWith(const CPortList& list)
{
    return [roots = list.Roots()](const std::string& device) { return DescribeDevice(device, roots); };
}

bool SamePortDevice(const PortIdentity& remembered, const PortIdentity& now)
{
    if (remembered.number == 0 || now.number == 0) return false;
    if (remembered.serial.empty()) return now.device == remembered.device;
    return now.serial == remembered.serial && now.vendorId == remembered.vendorId &&
           now.productId == remembered.productId;
}

PortIdentity IdentifyPort(int number, const std::vector<SerialPortName>& ports,
                          const DescribeDeviceFn& describe)
{
    PortIdentity identity;
    for (const SerialPortName& port : ports) {
        if (port.number != number) continue;
        identity.number = number;
        identity.device = port.device;
        const PortDeviceInfo info = describe(port.device);
        if (info.usb && !info.serial.empty()) {
            identity.vendorId = info.vendorId;
            identity.productId = info.productId;
            identity.serial = info.serial;
        }
        break;
    }
    return identity;
}

int FindReturnedPort(const PortIdentity& lost, const std::vector<SerialPortName>& ports,
                     const DescribeDeviceFn& describe)
{
    if (lost.number == 0) return 0;
    for (const SerialPortName& port : ports) {
        if (lost.serial.empty()) {
            if (port.number == lost.number) return port.number;
            continue;
        }
        // An adapter with a serial number is that adapter and no other, even
        // when another one now sits at its old path.
        const PortDeviceInfo info = describe(port.device);
        if (info.usb && info.serial == lost.serial && info.vendorId == lost.vendorId &&
            info.productId == lost.productId)
            return port.number;
    }
    return 0;
}

void CConfigDlg::OnToggleAutoReopen()
{
    m_bAutoReopen = !m_bAutoReopen;
    if (!m_bAutoReopen) Host().KillTimer(kReconnectTimer);
    SetupViewMenu();
}

// Taken while the device is there: once it is gone, so is what sysfs knew of it.
void CConfigDlg::RememberOpenedPort()
{
    std::vector<SerialPortName> ports;
    if (!m_portList.Enumerate(ports)) ports.clear();
    m_openedPort = IdentifyPort(m_nPort, ports, DescribeWith(m_portList));
}

void CConfigDlg::WatchForReturn()
{
    if (!m_bAutoReopen || m_openedPort.number == 0) return;
    Host().SetTimer(kReconnectTimer, kLookEveryMs);
}

void CConfigDlg::OnReconnectTimer(unsigned)
{
    Host().KillTimer(kReconnectTimer);
    // Opened by hand meanwhile, or the option was turned off: nothing to do.
    if (!m_bAutoReopen || m_bPortOpen == 1) return;
    std::vector<SerialPortName> ports;
    if (!m_portList.Enumerate(ports)) ports.clear();
    const int number = FindReturnedPort(m_openedPort, ports, DescribeWith(m_portList));
    if (number == 0) {
        Host().SetTimer(kReconnectTimer, kLookEveryMs);
        return;
    }
    // The selector names the port that opens, listed as it is now (the open
    // refuses an entry whose device changed since it was listed): an adapter
    // back under another number is added to it.
    RefillPortSelector();
    Text name;
    name.Format("COM%d", number);
    SelectPort(name);
    // The lost port's box would hold up the open, which waits for the old
    // port's thread to end.
    Host().CloseOtherThreadsBoxes();
    OnOpenClose();
    if (m_bPortOpen == 1) MarkInView("设备已重新连接");
}

// "COMn" in the selector, added when the list does not hold it.
void CConfigDlg::SelectPort(const Text& name)
{
    int index = m_cboPort.FindItem(name);
    if (index < 0) index = m_cboPort.AddString(name);
    m_cboPort.SetCurSel(index);
}
