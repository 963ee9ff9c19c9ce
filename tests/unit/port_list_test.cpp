// CPortList: ordering, numbering and the failure box, over given name
// sequences and over a real (temporary) port namespace. The list only ever
// shows message boxes; the recording host keeps them.
#include "ports/port_list.h"
#include "recording_host.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// An enumeration that finds the given names, in the given order; the device
// of each is "/dev/d<i>" so equal names stay distinguishable.
CPortList::Enumeration Finds(std::vector<std::string> names)
{
    return [names](std::vector<SerialPortName>& out) {
        out.clear();
        for (size_t i = 0; i < names.size(); ++i)
            out.push_back({0, names[i], "/dev/d" + std::to_string(i)});
        return true;
    };
}

CPortList::Enumeration Fails()
{
    return [](std::vector<SerialPortName>& out) {
        out.clear();
        return false;
    };
}

struct Listed {
    std::vector<std::string> names;
    std::vector<int> numbers;
    std::vector<std::string> devices;
    bool operator==(const Listed&) const = default;
};

Listed Contents(const CPortList& list)
{
    Listed l;
    for (int i = 0; i < list.m_nCount; ++i) {
        l.names.push_back(list.GetNameAt(i).bytes());
        l.numbers.push_back(list.m_entries[static_cast<size_t>(i)].nPort);
        l.devices.push_back(list.DeviceAt(i).bytes());
    }
    EXPECT_EQ(list.m_nCount, static_cast<int>(list.m_entries.size()));
    return l;
}

void PrintTo(const Listed& l, std::ostream* os)
{
    for (size_t i = 0; i < l.names.size(); ++i)
        *os << "[" << l.names[i] << " " << l.numbers[i] << " " << l.devices[i] << "] ";
}

TEST(PortNumberFromName, DropsThreeCharactersThenReadsADecimal)
{
    const struct {
        const char* name;
        int number;
    } cases[] = {
        {"COM3", 3},  {"COM12", 12}, {"COM1", 1},  {"XYZ9", 9},   {"COM", 0},   {"CO", 0},    {"", 0},
        {"COMA5", 0}, {"COM 7", 7},  {"COM+5", 5}, {"COM-2", -2}, {"COM3x", 3}, {" COM7", 0}, {"COM007", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPortList::PortNumberFromName(c.name), c.number) << c.name;
}

TEST(PortList, FillsInAscendingNumberWithEqualNumbersInFoundOrder)
{
    const struct {
        std::vector<std::string> found;
        Listed listed;
    } cases[] = {
        {{"COM3", "COM1", "COM12"},
         {{"COM1", "COM3", "COM12"}, {1, 3, 12}, {"/dev/d1", "/dev/d0", "/dev/d2"}}},
        {{"COM5", "COM3", "ABC3", "COM1", "COM3"},
         {{"COM1", "COM3", "ABC3", "COM3", "COM5"},
          {1, 3, 3, 3, 5},
          {"/dev/d3", "/dev/d1", "/dev/d2", "/dev/d4", "/dev/d0"}}},
        // Names that are not COMn get 0 (or what follows their third byte)
        // and stand before every higher number.
        {{"COM2", "CO", "COMX1", "COM-1"},
         {{"COM-1", "CO", "COMX1", "COM2"}, {-1, 0, 0, 2}, {"/dev/d3", "/dev/d1", "/dev/d2", "/dev/d0"}}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        RecordingHost host;
        CPortList list;
        list.SetEnumeration(Finds(c.found));
        EXPECT_EQ(list.LoadFromRegistry(host), 0);
        EXPECT_EQ(Contents(list), c.listed);
        EXPECT_TRUE(host.boxes.empty());
    }
}

TEST(PortList, FillingAgainGivesTheSameList)
{
    RecordingHost host;
    CPortList list;
    list.SetEnumeration(Finds({"COM3", "COM1", "COM12", "COM3"}));
    list.LoadFromRegistry(host);
    const Listed once = Contents(list);
    list.LoadFromRegistry(host);
    EXPECT_EQ(Contents(list), once);
    EXPECT_EQ(list.m_nCount, 4);
}

TEST(PortList, EnumerationFailureShowsTheBoxAndEmptiesTheList)
{
    RecordingHost host;
    CPortList list;
    list.SetEnumeration(Finds({"COM1", "COM2"}));
    list.LoadFromRegistry(host);
    ASSERT_EQ(list.m_nCount, 2);

    list.SetEnumeration(Fails());
    EXPECT_EQ(list.LoadFromRegistry(host), 0);
    EXPECT_EQ(list.m_nCount, 0);
    EXPECT_TRUE(list.m_entries.empty());
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, Ui("错误：无法打开有关的hKEY").bytes());
}

TEST(PortList, PositionsOutsideTheListGiveEmptyTexts)
{
    RecordingHost host;
    CPortList list;
    EXPECT_EQ(list.GetNameAt(0), Text());
    list.SetEnumeration(Finds({"COM3", "COM1"}));
    list.LoadFromRegistry(host);
    for (int position : {-1, 2, 3, INT_MIN, INT_MAX}) {
        EXPECT_EQ(list.GetNameAt(position), Text()) << position;
        EXPECT_EQ(list.DeviceAt(position), Text()) << position;
    }
    EXPECT_EQ(list.GetNameAt(1), Text("COM3"));
}

// The name is held in an 80-byte area with its zero: 79 bytes fit; a longer
// name is counted but kept as an empty name (number 0, no device), so it can
// neither be offered nor be cut down into the name of another port.
TEST(PortList, NamesThatDoNotFitTheDataAreaAreCountedButEmpty)
{
    const std::string fits = "COM2" + std::string(75, ' ');
    const std::string tooLong = "COM1" + std::string(76, '0'); // 80 bytes
    RecordingHost host;
    CPortList list;
    list.SetEnumeration(Finds({fits, tooLong, std::string("COM4\0COM1", 9)}));
    list.LoadFromRegistry(host);
    const Listed expected{{"", fits, "COM4"}, {0, 2, 4}, {"", "/dev/d0", "/dev/d2"}};
    EXPECT_EQ(Contents(list), expected);
}

// The tooltip says what the system says of each port, nothing where it says
// nothing; a name that does not fit keeps no tip either.
TEST(PortList, TipsAreTheEnumerationsDescriptions)
{
    const std::string tooLong = "COM1" + std::string(76, '0');
    RecordingHost host;
    CPortList list;
    list.SetEnumeration([&](std::vector<SerialPortName>& out) {
        out = {{0, "COM7", "\\\\.\\COM7", "USB-SERIAL CH340 (COM7)"},
               {0, "COM2", "\\\\.\\COM2", ""},
               {0, tooLong, "/dev/d", "a tip"}};
        return true;
    });
    list.LoadFromRegistry(host);
    ASSERT_EQ(list.m_nCount, 3);
    EXPECT_EQ(list.TipAt(0), Text()); // the name that did not fit
    EXPECT_EQ(list.TipAt(1), Text());
    EXPECT_EQ(list.TipAt(2), Text("USB-SERIAL CH340 (COM7)"));
    EXPECT_EQ(list.TipAt(3), Text());
}

// Through the real namespace: a link in a temporary ports folder to a
// pseudo-terminal, and a fake tty class holding one real 8250 port.
TEST(PortList, FillsFromThePortNamespace)
{
    char pattern[] = "/tmp/k360-list-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    fs::create_directories(root / "ports");
    fs::create_directories(root / "sys" / "ttyS1" / "device" / "driver");
    std::ofstream(root / "sys" / "ttyS1" / "type") << "4\n";
    fs::create_directories(root / "dev");
    std::ofstream(root / "dev" / "ttyS1") << "";
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave = ptsname(master);
    fs::create_symlink(slave, root / "ports" / "COM5");

    PortNamespaceRoots roots{(root / "ports").string(), (root / "sys").string(), (root / "dev").string()};
    RecordingHost host;
    CPortList list;
    list.SetRoots(roots);
    list.LoadFromRegistry(host);
    const Listed expected{{"COM2", "COM5"}, {2, 5}, {(root / "dev" / "ttyS1").string(), slave}};
    EXPECT_EQ(Contents(list), expected);
    EXPECT_EQ(list.TipAt(1), Text(slave)) << "on Linux the tooltip names the device";
    EXPECT_TRUE(host.boxes.empty());

    roots.sysClassTty = (root / "missing").string();
    list.SetRoots(roots);
    list.LoadFromRegistry(host);
    EXPECT_EQ(list.m_nCount, 0);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, Ui("错误：无法打开有关的hKEY").bytes());

    close(master);
    fs::remove_all(root);
}

} // namespace
