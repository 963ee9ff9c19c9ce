// The port selector offers the ports the system lists, in ascending order,
// each with its description as the tip: on Windows every one of them (USB
// adapters get COM10 and above there), on Linux COM1 to COM9.
#include "dialog_harness.h"
#include "platform/encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TEST(PortSelector, OffersTheListedPortsInOrderWithTheirDescriptions)
{
    DialogHarness h;
    h.dlg.m_portList.SetEnumeration([](std::vector<SerialPortName>& out) {
        out = {{12, "COM12", "\\\\.\\COM12", "USB-SERIAL CH340 (COM12)"},
               {3, "COM3", "\\\\.\\COM3", "通信端口 (COM3)"},
               {1, "COM1", "\\\\.\\COM1", ""},
               {250, "COM250", "\\\\.\\COM250", "Bluetooth 链接上的标准串行 (COM250)"}};
        return true;
    });
    h.Start();
#ifdef _WIN32
    const std::vector<std::string> offered = {"COM1", "COM3", "COM12", "COM250"};
    const std::vector<std::string> tips = {"", "通信端口 (COM3)", "USB-SERIAL CH340 (COM12)",
                                           "Bluetooth 链接上的标准串行 (COM250)"};
#else
    const std::vector<std::string> offered = {"COM1", "COM3"};
    const std::vector<std::string> tips = {"", "通信端口 (COM3)"};
#endif
    EXPECT_EQ(h.host.ItemsUtf8(IDC_PORT), offered);
    std::vector<std::string> shown;
    for (int i = 0; i < h.host.GetCount(IDC_PORT); ++i)
        shown.push_back(Cp936ToUtf8(h.host.ItemTip(IDC_PORT, i).bytes()));
    EXPECT_EQ(shown, tips);
    EXPECT_EQ(h.host.SelectedUtf8(IDC_PORT), "COM1");
}

} // namespace
