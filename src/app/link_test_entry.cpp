// "链路测试…": radio A is the dialog's port, which the test window opens
// itself; so the dialog must not hold it while the test runs.
#include "app/config_dlg.h"

#include "platform/encoding.h"

#include <string>
#include <vector>

void CConfigDlg::OnLinkTest()
{
    const int selected = m_cboPort.GetCurSel();
    Text portA = selected >= 0 ? m_cboPort.GetLBText(selected) : Text();
    portA.TrimRight();
    portA.TrimLeft();
    if (portA.IsEmpty()) {
        Host().MessageBox(Ui("链路测试需要两台电台：请先在串口列表中选择电台 A 的串口。"));
        return;
    }
    if (m_bPortOpen == 1) {
        Host().MessageBox(Ui("链路测试自己打开两台电台的串口：请先关闭串口 ") + portA + Ui("，再开始链路测试。"));
        return;
    }
    LinkTestStart start;
    start.portA = Cp936ToUtf8(portA.bytes());
    for (int i = 0; i < m_cboPort.GetCount(); ++i)
        if (const std::string name = Cp936ToUtf8(m_cboPort.GetLBText(i).bytes()); name != start.portA)
            start.otherPorts.push_back(name);
    if (!Host().ShowLinkTest(start))
        Host().MessageBox(Ui("链路测试在命令行工具中（k360ctl.exe）：\nk360ctl linktest ") + portA + Ui(" COMn"));
}
