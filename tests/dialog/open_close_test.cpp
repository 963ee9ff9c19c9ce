// The open/close toggle and the port selector on the virtual-clock host, with
// pseudo-terminals linked as COMn in a temporary ports folder as the devices.
#include "app/config_dlg.h"
#include "platform/data_folder.h"
#include "platform/encoding.h"
#include "platform/posix/errno_text.h"
#include "platform/posix/serial_line_posix.h"
#include "pty.h"
#include "radio/procedure_steps.h"
#include "virtual_host.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// One run of the dialog. The host outlives the dialog, whose port object may
// still hand it deliveries while it shuts down.
struct Session {
    VirtualHost host;
    CConfigDlg dlg{host};

    explicit Session(const PortNamespaceRoots& roots)
    {
        // Each run starts afresh: what an earlier one remembered of its port
        // would hold back this one's choice.
        std::error_code ignored;
        fs::remove(DataFolder() + "settings.ini", ignored);
        dlg.m_portList.SetRoots(roots);
        host.Start(dlg);
    }
    ~Session()
    {
        if (host.IsOpen()) host.Close();
    }
    // A port name in the selector, picked by the user.
    void Pick(const char* item)
    {
        const int index = host.AddString(IDC_PORT, Text(item));
        host.Select(IDC_PORT, index);
    }
};

constexpr int kLinkControls[] = {IDC_SWITCH_RADIO_BAUD, IDC_SWITCH_CHANNEL, IDC_READ,      IDC_SET,
                                 IDC_TEXT_DISPLAY,      IDC_TEXT_SEND,      IDC_AUTO_SEND, IDC_FRAME_BREAK};

void ExpectClosedState(const Session& s)
{
    const VirtualHost& h = s.host;
    EXPECT_TRUE(h.IsWindowEnabled(IDC_PORT));
    EXPECT_TRUE(h.IsWindowEnabled(IDC_BAUD));
    EXPECT_EQ(h.TextUtf8(IDC_OPEN_CLOSE), "打开串口");
    EXPECT_TRUE(h.IsWindowVisible(IDC_ICON_CLOSED));
    EXPECT_FALSE(h.IsWindowVisible(IDC_ICON_OPEN));
    for (int id : kLinkControls)
        EXPECT_FALSE(h.IsWindowEnabled(id)) << id;
    EXPECT_TRUE(h.IsWindowVisible(IDC_START_TEST));
    EXPECT_FALSE(h.IsWindowEnabled(IDC_START_TEST));
    EXPECT_FALSE(h.IsWindowVisible(IDC_STOP_TEST));
    EXPECT_FALSE(h.IsWindowEnabled(IDC_STOP_TEST));
    EXPECT_EQ(s.dlg.m_bPortOpen, 0);
    EXPECT_EQ(s.dlg.m_bRadioBusy, 0);
    EXPECT_EQ(s.dlg.m_nRetries, 3);
}

void ExpectOpeningState(const Session& s)
{
    const VirtualHost& h = s.host;
    EXPECT_FALSE(h.IsWindowEnabled(IDC_PORT));
    EXPECT_FALSE(h.IsWindowEnabled(IDC_BAUD));
    EXPECT_EQ(h.TextUtf8(IDC_OPEN_CLOSE), "关闭串口");
    EXPECT_FALSE(h.IsWindowVisible(IDC_ICON_CLOSED));
    EXPECT_TRUE(h.IsWindowVisible(IDC_ICON_OPEN));
    EXPECT_EQ(s.dlg.m_bPortOpen, 1);
    EXPECT_TRUE(h.TimerArmed(2));
    EXPECT_EQ(h.TimerPeriod(2), std::optional<unsigned>(100));
}

// Everything the close path must leave as it was.
struct Untouched {
    std::string view, rxFrames, rxBytes, txFrames, txBytes;
    std::map<int, int> selections, checks;
    std::string rx;
    int counters[4];
    int autoSend;
    bool operator==(const Untouched& o) const
    {
        return view == o.view && rxFrames == o.rxFrames && rxBytes == o.rxBytes && txFrames == o.txFrames &&
               txBytes == o.txBytes && selections == o.selections && checks == o.checks && rx == o.rx &&
               std::equal(counters, counters + 4, o.counters) && autoSend == o.autoSend;
    }
};

Untouched Snapshot(const Session& s)
{
    const VirtualHost& h = s.host;
    Untouched u{h.TextUtf8(IDC_RX_VIEW),
                h.TextUtf8(IDC_RX_FRAMES),
                h.TextUtf8(IDC_RX_BYTES),
                h.TextUtf8(IDC_TX_FRAMES),
                h.TextUtf8(IDC_TX_BYTES),
                {},
                {},
                s.dlg.m_strRx.bytes(),
                {s.dlg.m_nRxFrames, s.dlg.m_nRxBytes, s.dlg.m_nTxFrames, s.dlg.m_nTxBytes},
                s.dlg.m_bAutoSend};
    for (int id : {IDC_PORT, IDC_BAUD, IDC_RADIO_BAUD, IDC_CHANNEL, IDC_AIR_BAUD})
        u.selections[id] = h.GetCurSel(id);
    for (int id : {IDC_AUTO_CLEAR, IDC_TEXT_DISPLAY, IDC_FRAME_BREAK, IDC_TEXT_SEND, IDC_AUTO_SEND})
        u.checks[id] = h.GetCheck(id);
    return u;
}

class OpenClose : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/k360-toggle-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        const char* saved = getenv("XDG_CONFIG_HOME");
        m_savedConfigHome = saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
        // Data folder and ports folder of the program under test.
        setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
        m_ports = m_root / "config" / "k360" / "ports";
        fs::create_directories(m_ports);
        // The selector lists the links only: the machine's own ports stay out.
        fs::create_directories(m_root / "sys");
        fs::create_directories(m_root / "dev");
        m_roots = {m_ports.string(), (m_root / "sys").string(), (m_root / "dev").string(),
                   (m_root / "consoles").string()};
    }
    void TearDown() override
    {
        if (m_savedConfigHome)
            setenv("XDG_CONFIG_HOME", m_savedConfigHome->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(m_root);
    }

    // A pseudo-terminal linked as COM<number>.
    Pty& Attach(int number)
    {
        m_ptys.push_back(std::make_unique<Pty>());
        Pty& pty = *m_ptys.back();
        EXPECT_FALSE(pty.Name().empty());
        fs::create_symlink(pty.Name(), m_ports / ("COM" + std::to_string(number)));
        return pty;
    }

    fs::path m_root, m_ports;
    PortNamespaceRoots m_roots;
    std::optional<std::string> m_savedConfigHome;
    std::vector<std::unique_ptr<Pty>> m_ptys;
};

TEST_F(OpenClose, PortNumberIsTheSelectedTextWithoutLeadingCOMLetters)
{
    const struct {
        const char* item;
        int number;
    } cases[] = {{"COM7", 7}, {"MOC5", 5}, {" \tCOM3  ", 3}, {"CCOOMM2x", 2}, {"OMC12", 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        Attach(c.number);
        Session s(m_roots);
        s.Pick(c.item);
        s.host.Click(IDC_OPEN_CLOSE);
        EXPECT_EQ(s.dlg.m_nPort, c.number);
        EXPECT_TRUE(s.host.Boxes().empty());
        ExpectOpeningState(s);
        s.host.Click(IDC_OPEN_CLOSE);
        ExpectClosedState(s);
    }
}

TEST_F(OpenClose, BaudRateIsTheBaudSelectorsIndex)
{
    const struct {
        int index;
        int baud;
        speed_t speed;
    } cases[] = {{-1, 9600, B9600}, {0, 9600, B9600}, {1, 19200, B19200}, {2, 38400, B38400}};
    Pty& pty = Attach(4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        Session s(m_roots);
        s.Pick("COM4");
        if (c.index < 0)
            s.host.SetCurSel(IDC_BAUD, -1);
        else
            s.host.Select(IDC_BAUD, c.index);
        s.host.Click(IDC_OPEN_CLOSE);
        EXPECT_EQ(s.dlg.m_nBaud, c.baud);
        EXPECT_EQ(pty.Speed(), c.speed);
        s.host.Click(IDC_OPEN_CLOSE);
    }
}

// No port in the selector: port 0, which no device answers to.
TEST_F(OpenClose, EmptySelectorShowsUnavailableThenTheClosedState)
{
    Session s(m_roots);
    ASSERT_EQ(s.host.GetCount(IDC_PORT), 0);
    // A state the failure path must put right.
    for (int id : kLinkControls)
        s.host.EnableWindow(id, true);
    s.host.EnableWindow(IDC_START_TEST, true);
    s.host.ShowWindow(IDC_STOP_TEST, true);
    s.host.EnableWindow(IDC_STOP_TEST, true);
    s.dlg.m_bRadioBusy = 1;
    s.dlg.m_nRetries = 0;

    bool stateWhileBoxShown = false;
    s.host.OnNextBox([&] {
        // The box comes first; the closed state follows once it is closed.
        stateWhileBoxShown = s.dlg.m_bPortOpen == 1 && s.host.IsWindowEnabled(IDC_READ);
    });
    s.host.Click(IDC_OPEN_CLOSE);

    EXPECT_EQ(s.dlg.m_nPort, 0);
    ASSERT_EQ(s.host.Boxes().size(), 1u);
    EXPECT_EQ(s.host.Boxes()[0].TextUtf8(), "此串口不可用");
    EXPECT_FALSE(s.host.Boxes()[0].errorIcon);
    EXPECT_TRUE(s.host.Boxes()[0].caption.IsEmpty());
    EXPECT_TRUE(stateWhileBoxShown);
    ExpectClosedState(s);
    EXPECT_FALSE(s.host.TimerArmed(2));
    EXPECT_FALSE(s.dlg.m_comPort.HasPort());

    // The user can try again: the next click opens once more (and fails again).
    s.host.Click(IDC_OPEN_CLOSE);
    EXPECT_EQ(s.host.Boxes().size(), 2u);
    ExpectClosedState(s);
}

TEST_F(OpenClose, SuccessfulOpenShowsTheOpeningStateAndLeavesTheRestAlone)
{
    Attach(2);
    Session s(m_roots);
    s.Pick("COM2");
    // Whatever the test buttons and the link controls show, an open keeps it.
    s.host.ShowWindow(IDC_START_TEST, false);
    s.host.ShowWindow(IDC_STOP_TEST, true);
    s.host.EnableWindow(IDC_STOP_TEST, true);
    s.host.EnableWindow(IDC_READ, true);
    std::map<int, std::pair<bool, bool>> before;
    for (int id : {IDC_START_TEST, IDC_STOP_TEST, IDC_SWITCH_AIR_BAUD})
        before[id] = {s.host.IsWindowEnabled(id), s.host.IsWindowVisible(id)};
    for (int id : kLinkControls)
        before[id] = {s.host.IsWindowEnabled(id), s.host.IsWindowVisible(id)};

    s.host.Click(IDC_OPEN_CLOSE);

    EXPECT_TRUE(s.host.Boxes().empty());
    EXPECT_TRUE(s.dlg.m_comPort.HasPort());
    EXPECT_EQ(s.dlg.m_nPort, 2);
    EXPECT_EQ(s.dlg.m_nBaud, 9600);
    ExpectOpeningState(s);
    EXPECT_EQ(s.host.TimerDue(kLinkStartTimer), std::optional<int64_t>(s.host.Now() + kLinkStartDelay));
    // Link establishment is a radio procedure: the buttons that start
    // another wait for it to end; the rest keeps what it showed.
    const std::vector<int> radioButtons = {
        IDC_READ,       IDC_SET,      IDC_SWITCH_RADIO_BAUD, IDC_SWITCH_CHANNEL, IDC_SWITCH_AIR_BAUD,
        IDC_START_TEST, IDC_STOP_TEST};
    for (const auto& [id, state] : before) {
        const bool radioButton =
            std::find(radioButtons.begin(), radioButtons.end(), id) != radioButtons.end();
        EXPECT_EQ(s.host.IsWindowEnabled(id), radioButton ? false : state.first) << id;
        EXPECT_EQ(s.host.IsWindowVisible(id), state.second) << id;
    }
}

TEST_F(OpenClose, ClosingStopsEveryRunningTimerChain)
{
    Attach(3);
    Session s(m_roots);
    s.Pick("COM3");
    s.host.Click(IDC_OPEN_CLOSE);
    ExpectOpeningState(s);
    s.host.Advance(150); // link establishment is under way
    // Every procedure mid-chain at once, each with its next step pending.
    for (unsigned id = kFirstTimer; id <= kLastTimer; ++id)
        s.host.SetTimer(id, 10 + id);
    s.dlg.m_bRadioBusy = 1;
    const size_t firedBefore = s.host.FiredTimers().size();
    const int logLines = s.host.InsertionCount(IDC_RX_VIEW);

    s.host.Click(IDC_OPEN_CLOSE);
    for (unsigned id = kFirstTimer; id <= kLastTimer; ++id)
        EXPECT_FALSE(s.host.TimerArmed(id)) << id;
    s.host.Advance(60'000);

    EXPECT_EQ(s.host.FiredTimers().size(), firedBefore);
    EXPECT_EQ(s.host.InsertionCount(IDC_RX_VIEW), logLines);
    EXPECT_TRUE(s.host.Boxes().empty());
    ExpectClosedState(s);
}

TEST_F(OpenClose, ClosingDuringAReadAndAnAutoSendStopsBoth)
{
    Attach(5);
    Session s(m_roots);
    s.Pick("COM5");
    s.host.Click(IDC_OPEN_CLOSE);
    s.host.Advance(kLinkGivesUpAt); // nothing answers: link establishment gives up
    ASSERT_EQ(s.dlg.m_bRadioBusy, 0);
    // As after a link that answered: the read button and auto-send usable.
    s.host.EnableWindow(IDC_READ, true);
    s.host.EnableWindow(IDC_AUTO_SEND, true);
    s.host.Type(IDC_SEND_BOX, "AB");
    s.host.Type(IDC_PERIOD, "40");
    s.host.Click(IDC_AUTO_SEND);
    s.host.Click(IDC_READ);
    s.host.Advance(60); // the read's request is out and its reply awaited; one auto-send done
    ASSERT_TRUE(s.host.TimerArmed(14));
    ASSERT_TRUE(s.host.TimerArmed(10));
    ASSERT_EQ(s.dlg.m_bRadioBusy, 1);
    const int txBytes = s.dlg.m_nTxBytes;
    const size_t fired = s.host.FiredTimers().size();
    const int logLines = s.host.InsertionCount(IDC_RX_VIEW);

    s.host.Click(IDC_OPEN_CLOSE);
    s.host.Advance(10'000);

    EXPECT_EQ(s.host.FiredTimers().size(), fired);
    EXPECT_EQ(s.dlg.m_nTxBytes, txBytes);
    EXPECT_EQ(s.host.InsertionCount(IDC_RX_VIEW), logLines);
    EXPECT_EQ(s.host.GetCheck(IDC_AUTO_SEND), 1); // still checked, now disabled
    EXPECT_TRUE(s.host.Boxes().empty());
    ExpectClosedState(s);
}

TEST_F(OpenClose, CloseLeavesViewCountersSelectionsAndChecksAlone)
{
    Attach(6);
    Session s(m_roots);
    s.Pick("COM6");
    s.host.Select(IDC_BAUD, 2);
    s.host.Click(IDC_OPEN_CLOSE);
    ExpectOpeningState(s);

    // What a session leaves behind: a view with text, counters, picks and checks.
    s.host.AppendAtEnd(IDC_RX_VIEW, Text("55 AB 04 27 0E 12 \r\n"));
    s.dlg.m_strRx = Text("55 AB ");
    s.dlg.m_nRxFrames = 3;
    s.dlg.m_nRxBytes = 17;
    s.dlg.m_nTxFrames = 2;
    s.dlg.m_nTxBytes = 16;
    for (auto [id, text] :
         {std::pair{IDC_RX_FRAMES, "3"}, {IDC_RX_BYTES, "17"}, {IDC_TX_FRAMES, "2"}, {IDC_TX_BYTES, "16"}})
        s.host.SetWindowText(id, Text(text));
    for (int id : {IDC_RADIO_BAUD, IDC_CHANNEL, IDC_AIR_BAUD})
        if (s.host.GetCount(id) > 1) s.host.SetCurSel(id, 1);
    s.host.SetCheck(IDC_AUTO_CLEAR, 0);
    s.host.SetCheck(IDC_FRAME_BREAK, 1);
    s.host.SetCheck(IDC_AUTO_SEND, 1);
    s.dlg.m_bAutoSend = 1;
    const Untouched before = Snapshot(s);

    s.host.Click(IDC_OPEN_CLOSE);
    EXPECT_TRUE(Snapshot(s) == before);
    ExpectClosedState(s);
    EXPECT_EQ(s.host.GetCheck(IDC_AUTO_SEND), 1); // still checked, now disabled

    // The port is released: it opens again, and the next open resets nothing.
    s.host.Settle();
    s.host.Click(IDC_OPEN_CLOSE);
    EXPECT_TRUE(s.host.Boxes().empty());
    ExpectOpeningState(s);
    EXPECT_EQ(s.host.TextUtf8(IDC_RX_FRAMES), "3");
    EXPECT_EQ(s.host.TextUtf8(IDC_RX_VIEW), before.view);
}

// The machine of these tests has a serial port of its own, ttyS0 (a
// pseudo-terminal standing in for it), which rule 2 numbers COM1 unless a
// link holds that number; the port is opened through the test's namespace.
class MachinePort : public OpenClose
{
  protected:
    void SetUp() override
    {
        OpenClose::SetUp();
        ASSERT_TRUE(m_machine.Ok());
        const fs::path entry = m_root / "sys" / "ttyS0";
        fs::create_directories(entry / "device");
        fs::create_directories(m_root / "driver");
        fs::create_directory_symlink(m_root / "driver", entry / "device" / "driver");
        std::ofstream(entry / "type") << "4\n";
        fs::create_symlink(m_machine.Name(), m_root / "dev" / "ttyS0");
    }
    void Link(const fs::path& target)
    {
        fs::remove(m_ports / "COM1");
        fs::create_symlink(target, m_ports / "COM1");
    }
    void UseTestNamespace(Session& s) const
    {
        s.dlg.m_comPort.SetLineOpener(
            [roots = m_roots](int n) { return OpenSerialDevice(DevicePathForPort(n, roots), roots); });
    }
    std::vector<std::string> BoxTexts(const Session& s) const
    {
        std::vector<std::string> texts;
        for (const VirtualHost::Box& b : s.host.Boxes())
            texts.push_back(b.TextUtf8());
        return texts;
    }

    Pty m_machine;
};

// A dangling link (a simulator that exited, an adapter unplugged) and links to
// things that are not terminals: a port that cannot be used, never the
// machine's ttyS0, never a box per configuration step. The random devices
// answer the terminal query with EINVAL rather than ENOTTY and would stream
// without end into the view.
TEST_F(MachinePort, ALinkToNothingUsableIsAnUnavailablePort)
{
    std::ofstream(m_root / "file") << "not a device\n";
    ASSERT_EQ(mkfifo((m_root / "fifo").c_str(), 0600), 0);
    fs::create_directories(m_root / "folder");
    for (const fs::path& target :
         {m_root / "gone", m_root / "file", m_root / "fifo", m_root / "folder", fs::path("/dev/null"),
          fs::path("/dev/zero"), fs::path("/dev/random"), fs::path("/dev/urandom")}) {
        SCOPED_TRACE(target);
        Link(target);
        Session s(m_roots);
        UseTestNamespace(s);
        s.Pick("COM1");
        s.host.Click(IDC_OPEN_CLOSE);
        EXPECT_EQ(BoxTexts(s), std::vector<std::string>{"此串口不可用"});
        EXPECT_FALSE(s.dlg.m_comPort.HasPort());
        ExpectClosedState(s);
    }
    EXPECT_TRUE(m_machine.TakeAvailable().empty());
}

// The machine's console is its serial port (as /proc/consoles says): it is
// not in the selector, and neither its number nor a link that names it opens
// it; the box says why. Not a byte reaches it.
TEST_F(MachinePort, TheSystemConsoleIsNeitherListedNorOpened)
{
    struct stat st {
    };
    ASSERT_EQ(stat(m_machine.Name().c_str(), &st), 0);
    std::ofstream(m_roots.procConsoles) << "ttyS0                -W- (EC p a)    " << major(st.st_rdev) << ":"
                                        << minor(st.st_rdev) << "\n";
    Attach(3);
    for (const char* item : {"COM1", "COM2"}) {
        SCOPED_TRACE(item);
        if (item == std::string("COM2")) fs::create_symlink(m_root / "dev" / "ttyS0", m_ports / "COM2");
        Session s(m_roots);
        UseTestNamespace(s);
        EXPECT_EQ(s.host.ItemsUtf8(IDC_PORT), std::vector<std::string>{"COM3"});
        s.Pick(item);
        s.host.Click(IDC_OPEN_CLOSE);
        EXPECT_EQ(BoxTexts(s).back(), "此串口不可用\n这是本机的系统控制台，程序不会打开它，也不会向它发送任何数据。");
        EXPECT_FALSE(s.dlg.m_comPort.HasPort());
        ExpectClosedState(s);
        s.host.Advance(5000);
    }
    EXPECT_TRUE(m_machine.TakeAvailable().empty());
}

// The baud search reopens the port at each rate, seconds after the user
// chose it: the device behind COM1 may have gone (a dangling link) or the
// name may have been pointed at another device (another radio, the machine's
// own ttyS0). The reopen fails with its box, says why, and the device now
// behind the name is not even opened: no byte, its line settings as they were.
TEST_F(MachinePort, TheBaudSearchReopensOnlyTheDeviceTheUserChose)
{
    const std::string failed = "检测波特率时，打开串口失败";
    const std::string replaced = "\n此串口名称现在指向另一个设备，不是选择时的那个设备，程序没有打开它。";
    Pty other;
    const struct {
        const char* what;
        fs::path target;
        std::string box;
    } cases[] = {
        {"the device went away", m_root / "gone", failed},
        {"another radio", other.Name(), failed + replaced},
        {"the machine's own port", m_root / "dev" / "ttyS0", failed + replaced},
    };
    const speed_t otherSpeed = other.Speed(), machineSpeed = m_machine.Speed();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pty radio;
        Link(radio.Name());
        Session s(m_roots);
        UseTestNamespace(s);
        s.Pick("COM1");
        s.host.Click(IDC_OPEN_CLOSE);
        ASSERT_TRUE(s.dlg.m_comPort.HasPort());
        Link(c.target);
        s.host.Advance(5000);
        EXPECT_EQ(BoxTexts(s), std::vector<std::string>{c.box});
        EXPECT_FALSE(s.dlg.m_comPort.HasPort());
    }
    EXPECT_TRUE(other.TakeAvailable().empty());
    EXPECT_TRUE(m_machine.TakeAvailable().empty());
    EXPECT_EQ(other.Speed(), otherSpeed);
    EXPECT_EQ(m_machine.Speed(), machineSpeed);
}

// The selector's COM1 was listed as one device; since then the name has come
// to mean another (the machine's own ttyS0 once the link is gone, another
// radio, another node behind the same path) or nothing. Opening it refuses,
// says why and lists what there is now; no device gets a byte.
TEST_F(MachinePort, ANameThatMeansAnotherDeviceSinceTheListWasFilledIsRefused)
{
    const fs::path adapter = m_root / "adapter"; // a path whose node can be replaced
    const std::string ttyS0 = (m_root / "dev" / "ttyS0").string();
    struct Case {
        const char* what;
        bool viaAdapter;
        std::function<void(const Pty& other)> change;
        std::function<std::string(const std::string& listed, const Pty& other)> why;
        std::vector<std::string> itemsAfter;
    };
    const Case cases[] = {
        {"link removed: the number falls to the machine's port", false, [&](const Pty&) { fs::remove(m_ports / "COM1"); },
         [&](const std::string& listed, const Pty&) { return "COM1现在指向另一个设备 " + ttyS0 + "（列表中为 " + listed + "）"; },
         {"COM1"}},
        {"link removed and nothing there", false,
         [&](const Pty&) {
             fs::remove(m_ports / "COM1");
             fs::remove(m_root / "dev" / "ttyS0");
         },
         [&](const std::string& listed, const Pty&) { return "COM1已不存在（列表中为 " + listed + "）"; }, {}},
        {"linked to another device", false, [&](const Pty& other) { Link(other.Name()); },
         [&](const std::string& listed, const Pty& other) {
             return "COM1现在指向另一个设备 " + other.Name() + "（列表中为 " + listed + "）";
         },
         {"COM1"}},
        {"another node at the same path", true,
         [&](const Pty& other) {
             fs::remove(adapter);
             fs::create_symlink(other.Name(), adapter);
         },
         [&](const std::string& listed, const Pty&) { return "COM1所指的设备 " + listed + " 已换成了另一个设备"; },
         {"COM1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!fs::exists(m_root / "dev" / "ttyS0")) fs::create_symlink(m_machine.Name(), m_root / "dev" / "ttyS0");
        Pty listedRadio, other;
        fs::remove(adapter);
        fs::create_symlink(listedRadio.Name(), adapter);
        Link(c.viaAdapter ? adapter : fs::path(listedRadio.Name()));
        Session s(m_roots);
        UseTestNamespace(s);
        ASSERT_EQ(s.host.SelectedUtf8(IDC_PORT), "COM1");
        c.change(other);
        s.host.Click(IDC_OPEN_CLOSE);
        const std::string listed = c.viaAdapter ? adapter.string() : listedRadio.Name();
        EXPECT_EQ(BoxTexts(s), std::vector<std::string>{"此串口不可用\n" + c.why(listed, other) +
                                                        "，串口列表已刷新，请重新选择。"});
        EXPECT_FALSE(s.dlg.m_comPort.HasPort());
        ExpectClosedState(s);
        EXPECT_EQ(s.host.ItemsUtf8(IDC_PORT), c.itemsAfter);
        s.host.Advance(5000);
        EXPECT_TRUE(other.TakeAvailable().empty());
        EXPECT_TRUE(listedRadio.TakeAvailable().empty());
    }
    EXPECT_TRUE(m_machine.TakeAvailable().empty());
}

// A device this user may not open: the box says why and what to do. Joining
// the device's group is advised only where the group may read and write it;
// else the device's owner and mode are named.
TEST_F(OpenClose, APortRefusedForWantOfPermissionNamesTheGroupOrTheOwner)
{
    const group* dialout = getgrnam("dialout");
    const gid_t otherGid = dialout != nullptr ? dialout->gr_gid : 4242;
    const std::string otherName = dialout != nullptr ? "dialout" : "4242";
    ASSERT_NE(otherGid, getegid());
    const passwd* me = getpwuid(geteuid());
    const std::string owner = me != nullptr ? me->pw_name : std::to_string(geteuid());
    const struct {
        gid_t group;
        mode_t mode;
        std::string second;
    } cases[] = {
        {otherGid, 0660,
         "没有权限打开此串口：当前用户不在设备所属的 " + otherName + " 组中。请运行 sudo usermod -aG " + otherName +
             " $USER，然后重新登录。"},
        {otherGid, 0600,
         "没有权限打开此串口：设备属于用户 " + owner + "、组 " + otherName +
             "，权限为 -rw-------，加入该组也无法使用。请让管理员修改此设备的权限。"},
        {otherGid, 0640,
         "没有权限打开此串口：设备属于用户 " + owner + "、组 " + otherName +
             "，权限为 -rw-r-----，加入该组也无法使用。请让管理员修改此设备的权限。"},
        {getegid(), 0660, "没有权限打开此串口（" + Cp936ToUtf8(ErrnoText(EACCES)) + "）。"},
    };
    const fs::path device = m_root / "device";
    std::ofstream(device) << "";
    PosixSerialCalls refusing = SystemSerialCalls();
    refusing.open = [](const char*, int) { return errno = EACCES, -1; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        ASSERT_EQ(chown(device.c_str(), static_cast<uid_t>(-1), c.group), 0);
        ASSERT_EQ(chmod(device.c_str(), c.mode), 0);
        Session s(m_roots);
        s.dlg.m_comPort.SetLineOpener([&](int) { return OpenPosixSerialLine(device.string(), refusing); });
        s.Pick("COM1");
        s.host.Click(IDC_OPEN_CLOSE);
        ASSERT_EQ(s.host.Boxes().size(), 1u);
        EXPECT_EQ(s.host.Boxes()[0].TextUtf8(), "此串口不可用\n" + c.second);
        ExpectClosedState(s);
    }
}

// Start-up step 2: the list's ports COM1 to COM9, in ascending order, each
// with its device as the tooltip.
TEST_F(OpenClose, SelectorOffersTheListsPortsOneToNine)
{
    const Pty& com3 = Attach(3);
    const Pty& com1 = Attach(1);
    Attach(12);
    Session s(m_roots);
    EXPECT_EQ(s.host.ItemsUtf8(IDC_PORT), (std::vector<std::string>{"COM1", "COM3"}));
    EXPECT_EQ(s.host.ItemTip(IDC_PORT, 0), Text(com1.Name()));
    EXPECT_EQ(s.host.ItemTip(IDC_PORT, 1), Text(com3.Name()));
    EXPECT_EQ(s.dlg.m_portList.m_nCount, 3);
    EXPECT_TRUE(s.host.Boxes().empty());
}

// Ports that come and go while the program runs show up the next time the
// user opens the list; the choice stays with its name.
TEST_F(OpenClose, SelectorIsRefilledEachTimeItsListOpens)
{
    Attach(3);
    Attach(4);
    Session s(m_roots);
    s.host.Select(IDC_PORT, 1);
    ASSERT_EQ(s.host.SelectedUtf8(IDC_PORT), "COM4");

    const Pty& com1 = Attach(1); // plugged in after start-up
    s.host.OpenList(IDC_PORT);
    EXPECT_EQ(s.host.ItemsUtf8(IDC_PORT), (std::vector<std::string>{"COM1", "COM3", "COM4"}));
    EXPECT_EQ(s.host.SelectedUtf8(IDC_PORT), "COM4");
    EXPECT_EQ(s.host.ItemTip(IDC_PORT, 0), Text(com1.Name()));

    fs::remove(m_ports / "COM4"); // the chosen one goes away: the first is chosen
    s.host.OpenList(IDC_PORT);
    EXPECT_EQ(s.host.ItemsUtf8(IDC_PORT), (std::vector<std::string>{"COM1", "COM3"}));
    EXPECT_EQ(s.host.SelectedUtf8(IDC_PORT), "COM1");

    fs::remove(m_ports / "COM1");
    fs::remove(m_ports / "COM3");
    s.host.OpenList(IDC_PORT);
    EXPECT_EQ(s.host.GetCount(IDC_PORT), 0);
    EXPECT_EQ(s.host.GetCurSel(IDC_PORT), -1);
    EXPECT_TRUE(s.host.Boxes().empty());
}

TEST_F(OpenClose, SelectorStaysEmptyAfterTheEnumerationFails)
{
    Attach(1);
    PortNamespaceRoots broken = m_roots;
    broken.sysClassTty = (m_root / "no-tty-class").string();
    Session s(broken);
    EXPECT_EQ(s.host.GetCount(IDC_PORT), 0);
    ASSERT_EQ(s.host.Boxes().size(), 1u);
    EXPECT_EQ(s.host.Boxes()[0].TextUtf8(), "错误：无法打开有关的hKEY");
}

} // namespace
