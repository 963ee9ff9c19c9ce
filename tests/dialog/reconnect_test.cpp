// Reopening a port whose device went away, on the virtual clock: COM1 is an
// in-memory line that hangs up, and is offered again (a new line) when the
// test says the device is back.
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
            if (present) out.push_back({1, "COM1", "/dev/serial/by-id/radio"});
            return true;
        });
        OpenPort();
    }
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
    }
    bool Open() const { return Label(IDC_OPEN_CLOSE) == "关闭串口" && h.dlg.m_comPort.HasPort(); }

    bool present = true;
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
        OpenPort();
    }
}

} // namespace
