// A pseudo-terminal for the tests and benchmarks: the program opens the slave
// side (through its line opener or a COMn link), the test plays the device on
// the master side.
//
// The slave is known only by this process's own descriptor of it,
// /proc/<pid>/fd/<n>: a name that goes with the Pty (and with the process),
// never the pseudo-terminal's number, which the next program to ask for one
// is given at once.
#pragma once

#include "platform/posix/pseudo_terminal.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

class Pty
{
  public:
    Pty()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) return;
        m_slave = OpenPseudoTerminalSlave(m_master);
        if (m_slave < 0) return;
        // Raw from the start, as a device's line is: nothing the test sends
        // before the program opens its end is echoed back.
        termios t{};
        if (tcgetattr(m_slave, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(m_slave, TCSANOW, &t);
        }
        m_name = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(m_slave);
    }
    ~Pty()
    {
        HangUp();
        if (m_slave >= 0) close(m_slave);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool Ok() const { return m_master >= 0 && !m_name.empty(); }
    // The device's name for the program, a link or a line opener: valid while
    // this object lives, also after HangUp (opening it then fails as for a
    // device that went away).
    const std::string& Name() const { return m_name; }
    int Master() const { return m_master; }

    // The device sends.
    void Send(const std::vector<uint8_t>& bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(m_master, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += static_cast<size_t>(n);
            else
                WaitFor(POLLOUT, 100);
        }
    }

    // What has arrived so far, without waiting.
    std::vector<uint8_t> TakeAvailable()
    {
        std::vector<uint8_t> bytes;
        uint8_t chunk[4096];
        ssize_t n;
        while ((n = read(m_master, chunk, sizeof chunk)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
        return bytes;
    }

    // The line speed the program set on the slave, as the master sees it.
    speed_t Speed() const
    {
        termios t{};
        tcgetattr(m_master, &t);
        return cfgetospeed(&t);
    }

    // The device goes away: the program's end hangs up.
    void HangUp()
    {
        if (m_master >= 0) close(m_master);
        m_master = -1;
    }

  private:
    bool WaitFor(short events, int ms)
    {
        pollfd p = {m_master, events, 0};
        return poll(&p, 1, ms) > 0 && (p.revents & events);
    }

    int m_master = -1;
    int m_slave = -1; // held for the object's life: its descriptor number is the name
    std::string m_name;
};
