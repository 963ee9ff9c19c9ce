#include "sim_line.h"

#include "platform/posix/termios_state.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace
{

constexpr int kSlaveFdFloor = 200;

std::string Errno(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

bool MakeRaw(int fd, int baud)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CSTOPB | PARENB);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, SpeedConstant(baud));
    cfsetospeed(&t, SpeedConstant(baud));
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

class PtyLine final : public SimLine
{
  public:
    PtyLine(int master, int slave, std::string path)
        : m_master(master), m_slave(slave), m_path(std::move(path))
    {
    }
    ~PtyLine() override
    {
        close(m_slave);
        close(m_master);
    }
    int Fd() const override { return m_master; }
    std::string Path() const override { return m_path; }
    std::string LinkTarget() const override
    {
        return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(m_slave);
    }
    int LineSpeed() const override
    {
        termios t{};
        if (tcgetattr(m_master, &t) != 0) return 0;
        return BaudOfSpeed(cfgetospeed(&t));
    }
    void SetOwnSpeed(int) override {}

  private:
    int m_master;
    int m_slave;
    std::string m_path;
};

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
    std::string Path() const override { return m_path; }
    std::string LinkTarget() const override { return m_path; }
    int LineSpeed() const override { return m_baud; }
    void SetOwnSpeed(int baud) override
    {
        if (baud == m_baud) return;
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
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0) {
        error = Errno("ptsname");
        close(master);
        return nullptr;
    }
    // Far above the descriptors programs keep their terminals on (0-2, a
    // shell's 255), should the simulator's process number ever be reused by
    // another program while a stale link names it.
    int slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (const int high = slave >= 0 ? fcntl(slave, F_DUPFD_CLOEXEC, kSlaveFdFloor) : -1; high >= 0) {
        close(slave);
        slave = high;
    }
    if (slave < 0 || !MakeRaw(slave, 9600)) {
        error = Errno(name);
        if (slave >= 0) close(slave);
        close(master);
        return nullptr;
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    return std::make_unique<PtyLine>(master, slave, name);
}

std::unique_ptr<SimLine> SimLine::OpenDevice(const std::string& path, int baud, std::string& error)
{
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return error = Errno(path.c_str()), nullptr;
    if (!MakeRaw(fd, baud)) {
        error = Errno(path.c_str());
        close(fd);
        return nullptr;
    }
    tcflush(fd, TCIOFLUSH);
    return std::make_unique<DeviceLine>(fd, path, baud);
}
