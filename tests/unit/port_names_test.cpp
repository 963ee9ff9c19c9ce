// The port namespace over a temporary ports folder and a fake sysfs tree.
#include "platform/port_names.h"
#include "platform/serial_line.h"
#include "pty.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <csignal>
#include <algorithm>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace
{

class PortNamespace : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/k360-ports-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        fs::create_directories(m_root / "ports");
        fs::create_directories(m_root / "sys");
        fs::create_directories(m_root / "dev");
        m_roots.portsFolder = (m_root / "ports").string();
        m_roots.sysClassTty = (m_root / "sys").string();
        m_roots.dev = (m_root / "dev").string();
        m_roots.procConsoles = (m_root / "consoles").string();
        ASSERT_FALSE(m_pty.Name().empty());
    }
    void TearDown() override { fs::remove_all(m_root); }

    // A tty class entry: with a bound driver or not, with a "type" file or not,
    // and with its device node in dev unless told otherwise.
    void Tty(const std::string& name, bool driver, const char* type = nullptr, bool node = true)
    {
        const fs::path entry = m_root / "sys" / name;
        fs::create_directories(entry / "device");
        if (driver) {
            fs::create_directories(m_root / "drivers" / name);
            fs::create_directory_symlink(m_root / "drivers" / name, entry / "device" / "driver");
        }
        if (type != nullptr) std::ofstream(entry / "type") << type << "\n";
        if (node) std::ofstream(m_root / "dev" / name) << "";
    }
    void Link(const std::string& name, const fs::path& target)
    {
        fs::create_symlink(target, m_root / "ports" / name);
    }
    std::string Dev(const std::string& name) const { return (m_root / "dev" / name).string(); }

    // The machine of the examples: one real 8250 port, one phantom, a UART
    // slot without a driver, a console, a USB adapter and an ACM modem.
    void TypicalMachine()
    {
        Tty("ttyS0", true, "4");
        Tty("ttyS1", true, "0");
        Tty("ttyS2", false, "4");
        Tty("tty0", false);
        Tty("ttyUSB0", true);
        Tty("ttyACM0", true);
    }

    std::map<int, std::string> Enumerate(bool* ok = nullptr)
    {
        std::vector<SerialPortName> ports;
        const bool result = EnumerateSerialPorts(m_roots, ports);
        if (ok != nullptr) *ok = result;
        std::map<int, std::string> byNumber;
        for (const SerialPortName& p : ports) {
            EXPECT_EQ(p.name, "COM" + std::to_string(p.number));
            EXPECT_TRUE(byNumber.emplace(p.number, p.device).second) << "COM" << p.number << " twice";
        }
        return byNumber;
    }

    fs::path m_root;
    PortNamespaceRoots m_roots;
    Pty m_pty;
};

TEST_F(PortNamespace, LinksAndMachineDevicesShareOneNumbering)
{
    TypicalMachine();
    Link("COM3", m_pty.Name());
    // Not ports: a dangling link, names that are not COMn, a plain file.
    Link("COM9", m_root / "gone");
    Link("COMX", m_pty.Name());
    Link("COM0", m_pty.Name());
    Link("com6", m_pty.Name());
    Link("COM05", m_pty.Name());
    std::ofstream(m_root / "ports" / "COM5") << "";

    bool ok = false;
    const std::map<int, std::string> ports = Enumerate(&ok);
    ASSERT_TRUE(ok);
    // ttyS0 is COM1; the phantom ttyS1 leaves COM2 free for the first of the
    // rest in name order (ttyACM0); COM3 is the link's, so ttyUSB0 gets COM4.
    const std::map<int, std::string> expected = {
        {1, Dev("ttyS0")}, {2, Dev("ttyACM0")}, {3, m_pty.Name()}, {4, Dev("ttyUSB0")}};
    EXPECT_EQ(ports, expected);

    for (const auto& [number, device] : expected)
        EXPECT_EQ(DevicePathForPort(number, m_roots), device);
    for (int number : {0, -1, 5, 6})
        EXPECT_EQ(DevicePathForPort(number, m_roots), "") << number;
    // Not offered, but still the link's: opening it meets the missing target.
    EXPECT_EQ(DevicePathForPort(9, m_roots), (m_root / "gone").string());
}

// ttyS0 is COM1 whatever the links do: a link COM1 shadows it rather than
// pushing it to another number, which a remembered "COM2" would then find.
TEST_F(PortNamespace, AMachinePortKeepsItsNumberAndALinkShadowsIt)
{
    TypicalMachine();
    Link("COM1", m_pty.Name()); // holds ttyS0's own number
    Link("COM7", Dev("ttyUSB0"));    // names the USB adapter under a chosen number
    // ttyS0 is not listed (its number is the link's); ttyUSB0 is only COM7.
    const std::map<int, std::string> expected = {{1, m_pty.Name()}, {2, Dev("ttyACM0")}, {7, Dev("ttyUSB0")}};
    EXPECT_EQ(Enumerate(), expected);
    EXPECT_EQ(DevicePathForPort(3, m_roots), "");
}

TEST_F(PortNamespace, AMachineTerminalThatALinkNamesIsListedOnce)
{
    // Real device nodes, reached by different paths: the machine's ttyS0 is
    // a name for the pty, and COM5 links to the pty itself.
    Tty("ttyS0", true, "4", /*node=*/false);
    fs::create_symlink(m_pty.Name(), m_root / "dev" / "ttyS0");
    Link("COM5", m_pty.Name());
    EXPECT_EQ(Enumerate(), (std::map<int, std::string>{{5, m_pty.Name()}}));
}

TEST_F(PortNamespace, ADanglingLinkKeepsItsNumberFromTheMachine)
{
    // The device of COM1 is gone (a simulator that exited, an adapter
    // unplugged): COM1 must not become the machine's ttyS0, nor ttyS0 COM2.
    TypicalMachine();
    Link("COM1", m_root / "gone");
    Link("COM7", m_root / "dev" / "ttyUSB9"); // an adapter that was linked, then unplugged
    Tty("ttyUSB9", true, nullptr, /*node=*/false);
    const std::map<int, std::string> expected = {{2, Dev("ttyACM0")}, {3, Dev("ttyUSB0")}};
    EXPECT_EQ(Enumerate(), expected);
    EXPECT_EQ(DevicePathForPort(1, m_roots), (m_root / "gone").string());
    EXPECT_EQ(DevicePathForPort(7, m_roots), Dev("ttyUSB9"));
}

// "maj:min" of a device node, as the kernel writes it.
std::string DeviceNumber(const std::string& path)
{
    struct stat st {
    };
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
}

// The machine's console is its serial port (a pty stands in for ttyS0):
// listed under no name, its number kept from the others, and what opening
// it by number or through a link meets is the refusal, not the device.
TEST_F(PortNamespace, ASystemConsoleIsNeverListed)
{
    Pty console;
    Tty("ttyS0", true, "4", /*node=*/false);
    fs::create_symlink(console.Name(), m_root / "dev" / "ttyS0");
    Tty("ttyUSB0", true);
    Link("COM5", m_root / "dev" / "ttyS0");
    Link("COM6", m_pty.Name());
    const struct {
        const char* how;
        std::string consoles, active;
    } cases[] = {
        {"/proc/consoles", "ttyS0                -W- (EC p a)    " + DeviceNumber(console.Name()) + "\n", ""},
        {"console/active", "", "tty0 ttyS0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        std::ofstream(m_roots.procConsoles) << c.consoles;
        fs::create_directories(m_root / "sys" / "console");
        std::ofstream(m_root / "sys" / "console" / "active") << c.active;
        std::ofstream(m_root / "sys" / "ttyS0" / "dev") << DeviceNumber(console.Name()) << "\n";
        EXPECT_EQ(Enumerate(), (std::map<int, std::string>{{2, Dev("ttyUSB0")}, {6, m_pty.Name()}}));
        EXPECT_EQ(DevicePathForPort(5, m_roots), Dev("ttyS0"));
        for (const std::string& path : {Dev("ttyS0"), console.Name(), std::string("/dev/console")}) {
            EXPECT_EQ(OpenSerialDevice(path, m_roots), nullptr) << path;
            EXPECT_TRUE(LastLineError().systemConsole) << path;
        }
        EXPECT_NE(OpenSerialDevice(m_pty.Name(), m_roots), nullptr) << LastLineError().text;
    }
}

TEST_F(PortNamespace, RestAreNumberedInNaturalNameOrder)
{
    Tty("ttyUSB10", true);
    Tty("ttyUSB2", true);
    Tty("ttyAMA0", true, "32");
    Tty("ttyS3", true, "4");
    Tty("ttyUSB1", true, nullptr, /*node=*/false); // no device node: cannot be opened
    Tty("ttyS5", true, "unknown");
    const std::map<int, std::string> expected = {
        {1, Dev("ttyAMA0")}, {2, Dev("ttyUSB2")}, {3, Dev("ttyUSB10")}, {4, Dev("ttyS3")}};
    EXPECT_EQ(Enumerate(), expected);
}

TEST_F(PortNamespace, RelativeLinkResolvesAgainstThePortsFolder)
{
    Tty("ttyUSB0", true);
    Link("COM2", "../dev/ttyUSB0");
    EXPECT_EQ(DevicePathForPort(2, m_roots), Dev("ttyUSB0"));
    EXPECT_EQ(Enumerate(), (std::map<int, std::string>{{2, Dev("ttyUSB0")}}));
}

TEST_F(PortNamespace, UnreadableTtyClassFailsTheEnumerationButNotALink)
{
    Link("COM4", m_pty.Name());
    m_roots.sysClassTty = (m_root / "no-such-class").string();
    bool ok = true;
    EXPECT_TRUE(Enumerate(&ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(DevicePathForPort(4, m_roots), m_pty.Name());
    EXPECT_EQ(DevicePathForPort(1, m_roots), "");
}

TEST_F(PortNamespace, EmptyMachineAndMissingPortsFolderEnumerateNothing)
{
    fs::remove_all(m_root / "ports");
    Tty("tty0", false);
    Tty("ttyS0", true, "0");
    bool ok = false;
    EXPECT_TRUE(Enumerate(&ok).empty());
    EXPECT_TRUE(ok);
}

struct UsbAttributes {
    const char *vendor, *product, *manufacturer, *productName, *serial;
};

TEST_F(PortNamespace, DescribesTheUsbAdapterAboveATty)
{
    // A USB device directory with the given attributes (absent when empty), and
    // a tty class entry whose "device" is `below` under it, as sysfs lays out a
    // converter's port (1-1:1.0/ttyUSB0) or an ACM interface (1-2:1.0).
    const auto usbTty = [&](const std::string& name, const std::string& usb, const std::string& below,
                            const UsbAttributes& a) {
        const fs::path device = m_root / "devices" / usb;
        fs::create_directories(device / below);
        fs::create_directories(m_root / "drivers" / name);
        fs::create_directory_symlink(m_root / "drivers" / name, device / below / "driver");
        const std::pair<const char*, const char*> files[] = {{"idVendor", a.vendor},
                                                             {"idProduct", a.product},
                                                             {"manufacturer", a.manufacturer},
                                                             {"product", a.productName},
                                                             {"serial", a.serial}};
        for (const auto& [file, text] : files)
            if (*text != '\0') std::ofstream(device / file) << text << "\n";
        fs::create_directories(m_root / "sys" / name);
        fs::create_directory_symlink(device / below, m_root / "sys" / name / "device");
        std::ofstream(m_root / "dev" / name) << "";
    };
    usbTty("ttyUSB0", "usb1/1-1", "1-1:1.0/ttyUSB0", {"0403", "6001", "FTDI", "FT232R USB UART", "A50285BI"});
    usbTty("ttyACM0", "usb1/1-2", "1-2:1.0", {"2341", "0043", "", "", ""});
    Tty("ttyS0", true, "4");
    // A by-id name, as udev makes them, linked as a port of its own.
    fs::create_directories(m_root / "dev" / "serial" / "by-id");
    fs::create_symlink("../../ttyUSB0", m_root / "dev" / "serial" / "by-id" / "usb-FTDI_A50285BI-if00");
    Link("COM7", m_root / "dev" / "serial" / "by-id" / "usb-FTDI_A50285BI-if00");
    Link("COM8", m_pty.Name());

    const struct {
        int number;
        std::string device;
        bool usb;
        std::vector<std::string> fields; // vendor, product, manufacturer, product name, serial
    } cases[] = {
        {1, Dev("ttyS0"), false, {"", "", "", "", ""}},
        {2, Dev("ttyACM0"), true, {"2341", "0043", "", "", ""}},
        {7,
         (m_root / "dev/serial/by-id/usb-FTDI_A50285BI-if00").string(),
         true,
         {"0403", "6001", "FTDI", "FT232R USB UART", "A50285BI"}},
        {8, m_pty.Name(), false, {"", "", "", "", ""}},
        {9, "", false, {"", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        const PortDeviceInfo info = DescribePort(c.number, m_roots);
        EXPECT_EQ(info.device, c.device) << c.number;
        EXPECT_EQ(info.usb, c.usb) << c.number;
        EXPECT_EQ((std::vector<std::string>{info.vendorId, info.productId, info.manufacturer, info.product,
                                            info.serial}),
                  c.fields)
            << c.number;
    }
}

TEST_F(PortNamespace, DefaultsAreThePortsFolderOfTheDataFolderAndTheMachine)
{
    const char* saved = getenv("XDG_CONFIG_HOME");
    const std::string previous = saved != nullptr ? saved : "";
    setenv("XDG_CONFIG_HOME", m_root.c_str(), 1);
    const PortNamespaceRoots roots = DefaultPortRoots();
    if (saved != nullptr)
        setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");

    EXPECT_EQ(roots.portsFolder, (m_root / "k360" / "ports").string() + "/");
    EXPECT_EQ(roots.sysClassTty, "/sys/class/tty");
    EXPECT_EQ(roots.dev, "/dev");
}

// Who else has a device open, found as fuser finds it: a child that holds
// the node is named with its pid; this process itself is not; a
// pseudo-terminal, whose peer holds it by design, names nobody.
TEST_F(PortNamespace, TheProcessesThatHoldADeviceAreNamed)
{
    const std::string node = (m_root / "full").string();
    ASSERT_EQ(mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0) << "the tests run as root";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(node.c_str(), O_WRONLY);
        [[maybe_unused]] ssize_t n = write(ready[1], "x", 1);
        pause();
        _exit(fd >= 0 ? 0 : 1);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    const int mine = open(node.c_str(), O_WRONLY);
    const std::vector<std::string> holders = ProcessesHoldingDevice(node);
    const auto names = [&](pid_t pid) {
        return std::any_of(holders.begin(), holders.end(), [&](const std::string& h) {
            return h.size() > 3 && h.find(" (" + std::to_string(pid) + ")") == h.size() - std::to_string(pid).size() - 3;
        });
    };
    EXPECT_TRUE(names(child)) << testing::PrintToString(holders);
    EXPECT_FALSE(names(getpid())) << testing::PrintToString(holders);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(mine);
    close(ready[0]);
    close(ready[1]);
    EXPECT_TRUE(ProcessesHoldingDevice(m_pty.Name()).empty());
}

} // namespace
