// The simulator on a real pseudo-terminal: the program's side opens the slave
// at a speed, as the port engine does, and talks to the radio behind it.
#include "platform/port_names.h"
#include "platform/posix/termios_state.h"
#include "platform/serial_line.h"
#include "pty.h"
#include "radio_model.h"
#include "sim_line.h"
#include "sim_loop.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

Bytes FromHex(const std::string& hex)
{
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 3)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The program's end: the slave, raw, at one speed.
class ProgramSide
{
  public:
    ProgramSide(const std::string& path, int baud)
    {
        m_fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios t{};
        if (m_fd < 0 || tcgetattr(m_fd, &t) != 0) return;
        cfmakeraw(&t);
        cfsetispeed(&t, SpeedConstant(baud));
        cfsetospeed(&t, SpeedConstant(baud));
        tcsetattr(m_fd, TCSANOW, &t);
    }
    ~ProgramSide()
    {
        if (m_fd >= 0) close(m_fd);
    }
    bool Ok() const { return m_fd >= 0; }

    // Sends the request and collects up to `expect` bytes; an answer that does
    // not come is waited for quietMs (real time: this is a real line).
    Bytes Exchange(const std::string& hex, size_t expect, int quietMs = 300)
    {
        const Bytes b = FromHex(hex);
        EXPECT_EQ(write(m_fd, b.data(), b.size()), static_cast<ssize_t>(b.size()));
        Bytes got;
        while (got.size() < expect) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, quietMs) <= 0) break;
            uint8_t buf[256];
            const ssize_t n = read(m_fd, buf, sizeof buf);
            if (n > 0) got.insert(got.end(), buf, buf + n);
        }
        return got;
    }

  private:
    int m_fd = -1;
};

class SimulatorOnPty : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::string error;
        line = SimLine::CreatePty(error);
        ASSERT_NE(line, nullptr) << error;
        ASSERT_EQ(pipe(stop), 0);
    }
    void Run(RadioModel model)
    {
        radio = std::move(model);
        loop = std::thread([this] { result = RunSimulator(*line, radio, stop[0], nullptr); });
    }
    void TearDown() override
    {
        if (loop.joinable()) {
            const char c = 1;
            EXPECT_EQ(write(stop[1], &c, 1), 1);
            loop.join();
            EXPECT_EQ(result, 0);
        }
        close(stop[0]);
        close(stop[1]);
    }

    std::unique_ptr<SimLine> line;
    RadioModel radio;
    int stop[2] = {-1, -1};
    std::thread loop;
    int result = -1;
};

const Bytes kProbeAnswer = FromHex("55 AB 04 27 0E 12 00 4B");
const Bytes kAck = FromHex("55 AB 02 20 00 22");
const std::string kProbe = "55 AA 04 27 00 00 00 2B";

TEST_F(SimulatorOnPty, AnswersAtItsRateOnlyAndFollowsItsBaudChangeAcrossReopens)
{
    RadioState state;
    state.serialBaud = 19200;
    Run(RadioModel(state));
    {
        ProgramSide at9600(line->Name(), 9600);
        ASSERT_TRUE(at9600.Ok());
        EXPECT_EQ(at9600.Exchange(kProbe, 8), Bytes{});
    }
    {
        ProgramSide at19200(line->Name(), 19200);
        EXPECT_EQ(at19200.Exchange(kProbe, 8), kProbeAnswer);
        EXPECT_EQ(at19200.Exchange("55 AA 03 28 05 00 30", 6), kAck); // to 38400, acked at 19200
        EXPECT_EQ(at19200.Exchange(kProbe, 8), Bytes{});
    }
    ProgramSide at38400(line->Name(), 38400);
    EXPECT_EQ(at38400.Exchange(kProbe, 8), kProbeAnswer);
    EXPECT_EQ(at38400.Exchange("55 AA 06 07 04 00 00 00 00 11", 6), kAck);
    EXPECT_EQ(at38400.Exchange("55 AA 03 24 00 00 27", 7), FromHex("55 AB 03 24 04 00 2B"));
}

TEST_F(SimulatorOnPty, SplitReplyArrivesInTwoPartsInOrder)
{
    RadioFaults faults;
    faults.split = true;
    faults.splitGapMs = 50;
    Run(RadioModel(RadioState(), faults));
    ProgramSide program(line->Name(), 9600);
    EXPECT_EQ(program.Exchange(kProbe, 8), kProbeAnswer);
}

// The program itself: it links the pty as COMn in the ports folder, prints
// the trace, and takes the link away when it is stopped.
TEST(K360simProgram, LinksTracesAndCleansUp)
{
    namespace fs = std::filesystem;
    const fs::path home = fs::temp_directory_path() / ("k360sim-" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    const fs::path link = home / "k360" / "ports" / "COM4";
    {
        SimProcess sim({"--link", "4", "--channel", "7"}, home.string());
        ASSERT_TRUE(sim.Running()) << sim.Error();
        // It names the link it made, which leads to its own descriptor of
        // the line: no pseudo-terminal's number anywhere.
        EXPECT_EQ(sim.Path(), link.string());
        EXPECT_EQ(fs::read_symlink(link).string().rfind("/proc/", 0), 0u) << fs::read_symlink(link);
        {
            ProgramSide program(link.string(), 9600);
            EXPECT_EQ(program.Exchange("55 AA 03 24 00 00 27", 7), FromHex("55 AB 03 24 07 00 2E"));
        }
        const int status = sim.Stop();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
        const std::string& trace = sim.Trace();
        EXPECT_EQ(trace.find("/dev/pts"), std::string::npos) << trace;
        EXPECT_NE(trace.find(" RX 55 AA 03 24 00 00 27\n"), std::string::npos) << trace;
        EXPECT_NE(trace.find(" TX 55 AB 03 24 07 00 2E\n"), std::string::npos) << trace;
        // Every trace line has the one form "t+<ms> RX|TX <hex pairs>".
        const std::regex form("t\\+[0-9]+ (RX|TX)( [0-9A-F]{2})+");
        int lines = 0;
        for (size_t at = 0, end; (end = trace.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = trace.substr(at, end - at);
            if (line.rfind("t+", 0) != 0) continue;
            EXPECT_TRUE(std::regex_match(line, form)) << line;
            ++lines;
        }
        EXPECT_EQ(lines, 2);
    }
    fs::remove_all(home);
}

// Killed outright, the simulator cannot take its link away. The pty number
// it had goes to the next program that asks for one; the link left behind
// must not lead the program to that stranger's terminal, and the next
// simulator on the same number replaces it.
TEST(K360simProgram, ALinkLeftByAKilledSimulatorLeadsToNoOtherTerminal)
{
    namespace fs = std::filesystem;
    const fs::path home = fs::temp_directory_path() / ("k360sim-kill-" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home / "sys");
    fs::create_directories(home / "dev");
    const fs::path link = home / "k360" / "ports" / "COM4";
    const PortNamespaceRoots roots{(home / "k360" / "ports").string(), (home / "sys").string(),
                                   (home / "dev").string()};
    DeviceNode killedPty;
    {
        SimProcess sim({"--link", "4"}, home.string());
        ASSERT_TRUE(sim.Running()) << sim.Error();
        killedPty = NodeOf(link.string());
        sim.Stop(SIGKILL);
    }
    ASSERT_TRUE(fs::is_symlink(fs::symlink_status(link)));

    // Ptys are numbered lowest free first: the stranger soon gets the old one.
    std::vector<std::unique_ptr<Pty>> strangers;
    while (strangers.size() < 32 && (strangers.empty() || NodeOf(strangers.back()->Name()).device != killedPty.device))
        strangers.push_back(std::make_unique<Pty>());
    EXPECT_EQ(OpenSerialDevice(DevicePathForPort(4, roots)), nullptr);
    for (const auto& stranger : strangers)
        EXPECT_TRUE(stranger->TakeAvailable().empty());

    SimProcess next({"--link", "4"}, home.string());
    ASSERT_TRUE(next.Running()) << next.Error();
    EXPECT_EQ(next.Path(), link.string());
    EXPECT_NE(NodeOf(link.string()), DeviceNode{});
    {
        ProgramSide program(DevicePathForPort(4, roots), 9600);
        EXPECT_EQ(program.Exchange("55 AA 03 24 00 00 27", 7), FromHex("55 AB 03 24 01 00 28"));
    }
    next.Stop();
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    fs::remove_all(home);
}

// --device takes a pseudo-terminal the user made (here the test's own) and
// nothing else: not the console, not a terminal or serial port of the
// machine, not what the program itself would refuse. A refused device is
// not even opened; the reason names it.
TEST(K360simProgram, RunsOnTheUsersOwnPseudoTerminalOnly)
{
    namespace fs = std::filesystem;
    const fs::path home = fs::temp_directory_path() / ("k360sim-device-" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    std::ofstream(home / "file") << "not a device\n";
    const struct {
        std::string device, why;
    } refused[] = {
        {"/dev/console", "not a pseudo-terminal"},   {"/dev/tty", "not a pseudo-terminal"},
        {"/dev/tty0", "not a pseudo-terminal"},      {"/dev/ttyS0", "not a pseudo-terminal"},
        {"/dev/urandom", "not a pseudo-terminal"},   {(home / "file").string(), "not a pseudo-terminal"},
        {(home / "gone").string(), "No such file"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.device);
        SimProcess sim({"--device", c.device}, home.string());
        EXPECT_FALSE(sim.Running());
        EXPECT_NE(sim.Error().find("k360sim: " + c.device + ": " + c.why), std::string::npos) << sim.Error();
    }

    Pty line;
    ASSERT_TRUE(line.Ok());
    SimProcess sim({"--device", line.Name(), "--link", "3"}, home.string());
    ASSERT_TRUE(sim.Running()) << sim.Error();
    EXPECT_EQ(fs::read_symlink(home / "k360" / "ports" / "COM3"), fs::path(line.Name()));
    line.Send(FromHex("55 AA 03 24 00 00 27"));
    Bytes got;
    for (int i = 0; i < 100 && got.size() < 7; ++i) {
        pollfd p{line.Master(), POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            const Bytes more = line.TakeAvailable();
            got.insert(got.end(), more.begin(), more.end());
        }
    }
    EXPECT_EQ(got, FromHex("55 AB 03 24 01 00 28"));
    sim.Stop();
    fs::remove_all(home);
}

} // namespace
