// Reopening a port whose device went away, on the virtual clock: COM1 is an
// in-memory line that hangs up, and is offered again (a new line) when the
// test says the device is back, as a link whose target has a new path, as a
// restarted simulator's has.
#include "terminal_session.h"

namespace
{

class Reconnect : public TerminalSession
{
  protected:
    void SetUp() override
    {
        TerminalSession::SetUp();
        // COM1 is there only while `present` holds.
        h.dlg.m_portList.SetEnumeration([this](std::vector<SerialPortName>& out) {
            out.clear();
            if (present) out.push_back({1, "COM1", target});
            return true;
        });
        host.OpenList(IDC_PORT); // the selector lists COM1 as it now is
        OpenPort();
    }
    // Closing saves the settings, which looks the port up in the list: close
    // while the enumeration's state is still this fixture's.
    void TearDown() override { h.Close(); }
    void Unplug()
    {
        present = false;
        wire->HangUp();
        host.Advance(10);
        ASSERT_EQ(Label(IDC_OPEN_CLOSE), "打开串口");
    }
    void PlugBackIn()
    {
        wire = h.AttachWire(1);
        present = true;
        target = "/proc/2000/fd/200";
    }
    bool Open() const { return Label(IDC_OPEN_CLOSE) == "关闭串口" && h.dlg.m_comPort.HasPort(); }

    bool present = true;
    std::string target = "/proc/1000/fd/200";
};

TEST_F(Reconnect, PortReopensWithinHalfASecondOfTheDeviceComingBack)
{
    ASSERT_TRUE(host.ChooseMenu(IDC_RX_VIEW, IDM_AUTO_REOPEN));
    Unplug();
    host.Advance(3000);
    EXPECT_FALSE(Open());
    PlugBackIn();
    host.Advance(500);
    EXPECT_TRUE(Open());
    EXPECT_EQ(host.SelectedUtf8(IDC_PORT), "COM1");
    // Found, the watch is over.
    EXPECT_FALSE(host.TimerArmed(kReconnectTimer));
    // The loss and the return, each on a line of its own with the time of day.
    const std::string view = Label(IDC_RX_VIEW);
    const size_t gone = view.find("] 设备已断开\r\n"), back = view.find("] 设备已重新连接\r\n");
    ASSERT_NE(gone, std::string::npos) << view;
    ASSERT_NE(back, std::string::npos) << view;
    EXPECT_LT(gone, back);
    EXPECT_EQ(view.substr(gone - 13, 1), "[") << view; // [HH:MM:SS.mmm]
}

// Off by default, and turned off while it looks, it reopens nothing and stops looking.
TEST_F(Reconnect, NothingReopensUnlessAskedAndStillWanted)
{
    struct Case {
        const char* name;
        bool turnOn;
        bool turnOffWhileLooking;
    };
    for (const Case c :
         {Case{"off by default", false, false}, Case{"turned off while looking", true, true}}) {
        SCOPED_TRACE(c.name);
        if (c.turnOn) {
            ASSERT_TRUE(host.ChooseMenu(IDC_RX_VIEW, IDM_AUTO_REOPEN));
        }
        Unplug();
        host.Advance(1000);
        if (c.turnOffWhileLooking) {
            ASSERT_TRUE(host.ChooseMenu(IDC_RX_VIEW, IDM_AUTO_REOPEN));
        }
        PlugBackIn();
        host.Advance(2000);
        EXPECT_FALSE(Open());
        EXPECT_FALSE(host.TimerArmed(kReconnectTimer));
        // By hand: COM1 is another path now, so the list is opened afresh first.
        host.OpenList(IDC_PORT);
        OpenPort();
    }
}

} // namespace
