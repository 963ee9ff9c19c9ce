/*
 * Opens the two kinds of serial line on POSIX terminals. Both factories follow the same path: get
 * a descriptor, put it into raw mode, and hand it to a small class that owns it from then on and
 * closes it in its destructor. When a step fails, the factory closes what it had opened, fills in
 * error and returns nullptr, so a returned object has a working descriptor.
 */
#include "sim_line.h"

#include "platform/posix/pseudo_terminal.h"
#include "platform/posix/serial_line_posix.h"
#include "platform/posix/termios_state.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace
{

constexpr int kSlaveFdFloor = 200;

// Reads errno as it stands, so it has to be called before a close() or other call that could
// overwrite the cause.
std::string Errno(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// Starts from the terminal's present settings and changes only what raw 8N1 needs. False leaves
// errno set for Errno().
bool MakeRaw(int fd, int baud)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CSTOPB | PARENB);
    // With both at 0 a read on this terminal returns at once, with 0 bytes when nothing is
    // waiting. ReadChunk in the main loop therefore takes 0 as "no data", not as the end of the
    // line.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, SpeedConstant(baud));
    cfsetospeed(&t, SpeedConstant(baud));
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Why the device at path is not a pseudo-terminal the user made for the
// simulator: a machine's serial port, a console, this program's own
// terminal. Empty when it is one.
std::string NotAPtyOfTheUsers(const std::string& path)
{
    struct stat st {
    };
    // stat() follows symbolic links, so the terminal itself is judged and not the name that leads
    // to it.
    if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISCHR(st.st_mode) || !IsPseudoTerminalSlave(st.st_rdev))
        return "not a pseudo-terminal; k360sim runs only on a pseudo-terminal of your own, never on a serial "
               "port of the machine or its console";
    for (int fd : {0, 1, 2}) {
        struct stat own {
        };
        // Device numbers are compared rather than paths, which finds the same terminal under
        // another name. Standard descriptors that are closed or redirected to a file fail isatty()
        // and are passed over.
        if (isatty(fd) && fstat(fd, &own) == 0 && own.st_rdev == st.st_rdev)
            return "the terminal k360sim itself runs on";
    }
    return std::string();
}

class PtyLine final : public SimLine
{
  public:
    PtyLine(int master, int slave) : m_master(master), m_slave(slave) {}
    ~PtyLine() override
    {
        close(m_slave);
        close(m_master);
    }
    int Fd() const override { return m_master; }
    std::string Name() const override
    {
        // For process 1234 with the slave on 200 this is /proc/1234/fd/200, so m_slave must keep
        // its number while the name is in use.
        return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(m_slave);
    }
    int LineSpeed() const override
    {
        termios t{};
        // Asked afresh on each call because the program may change the speed at any time; 0 means
        // it could not be read.
        if (tcgetattr(m_master, &t) != 0) return 0;
        return BaudOfSpeed(cfgetospeed(&t));
    }
    void SetOwnSpeed(int) override {}

  private:
    int m_master;
    int m_slave;
};

// m_baud holds the speed MakeRaw last set successfully, and LineSpeed() reports it without asking
// the device.
class DeviceLine final : public SimLine
{
  public:
    DeviceLine(int fd, std::string path, int baud) : m_fd(fd), m_path(std::move(path)), m_baud(baud) {}
    ~DeviceLine() override
    {
        tcflush(m_fd, TCIOFLUSH);
        close(m_fd);
    }
    int Fd() const override { return m_fd; }
    std::string Name() const override { return m_path; }
    int LineSpeed() const override { return m_baud; }
    void SetOwnSpeed(int baud) override
    {
        if (baud == m_baud) return;
        // MakeRaw applies the new speed immediately, so output still waiting must leave first at
        // the old one.
        tcdrain(m_fd);
        if (MakeRaw(m_fd, baud)) m_baud = baud;
    }

  private:
    int m_fd;
    std::string m_path;
    int m_baud;
};

} // namespace

std::unique_ptr<SimLine> SimLine::CreatePty(std::string& error)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) return error = Errno("posix_openpt"), nullptr;
    if (grantpt(master) != 0 || unlockpt(master) != 0) {
        error = Errno("grantpt/unlockpt");
        close(master);
        return nullptr;
    }
    // Far above the descriptors programs keep their terminals on (0-2, a
    // shell's 255), should the simulator's process number ever be reused by
    // another program while a stale link names it.
    int slave = OpenPseudoTerminalSlave(master);
    // Takes the lowest free number from 200 up, then closes the first one. If no such number can
    // be had, the slave stays on the one it was opened with.
    if (const int high = slave >= 0 ? fcntl(slave, F_DUPFD_CLOEXEC, kSlaveFdFloor) : -1; high >= 0) {
        close(slave);
        slave = high;
    }
    if (slave < 0 || !MakeRaw(slave, 9600)) {
        error = Errno("the pseudo-terminal's slave");
        if (slave >= 0) close(slave);
        close(master);
        return nullptr;
    }
    // WriteAll in the main loop relies on this: a full line must give EAGAIN instead of blocking
    // both sending and reading.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    return std::make_unique<PtyLine>(master, slave);
}

std::unique_ptr<SimLine> SimLine::OpenDevice(const std::string& path, int baud, std::string& error)
{
    if (const std::string why = NotAPtyOfTheUsers(path); !why.empty()) return error = path + ": " + why, nullptr;
    // The program's own refusals as well, also should the name have been
    // pointed elsewhere since it was looked at.
    termios settings{};
    const int fd = OpenTerminal(path, SystemSerialCalls(), PortNamespaceRoots{}, settings,
                                TerminalKind::PseudoTerminal);
    if (fd < 0) {
        error = path + ": " + (LastLineError().systemConsole ? "a system console, which is never opened"
                                                              : LastLineError().text);
        return nullptr;
    }
    if (!MakeRaw(fd, baud)) {
        error = Errno(path.c_str());
        close(fd);
        return nullptr;
    }
    // Drops bytes that were queued before the line was set up, so the radio starts with an empty
    // line.
    tcflush(fd, TCIOFLUSH);
    return std::make_unique<DeviceLine>(fd, path, baud);
}
