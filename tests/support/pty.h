// A pseudo-terminal for the tests and benchmarks: the program opens the slave
// side (through its line opener or a COMn link), the test plays the device on
// the master side.
#pragma once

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
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0) {
            char name[128];
            if (ptsname_r(m_master, name, sizeof name) == 0) m_slave = name;
        }
    }
    ~Pty()
    {
        HangUp();
        if (m_holder >= 0) close(m_holder);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool Ok() const { return m_master >= 0 && !m_slave.empty(); }
    const std::string& SlavePath() const { return m_slave; }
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

    // What has arrived so far, without waiting (EIO while no one has the
    // slave open reads as nothing).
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

    // Keeps the pseudo-terminal's number taken until this object goes, also
    // after HangUp: no other program's terminal (tests run side by side) can
    // then turn up under the same path, which a reopen would find instead.
    void HoldNumber()
    {
        if (m_holder < 0 && Ok())
            m_holder = open(m_slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }

    // The device goes away.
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
    int m_holder = -1;
    std::string m_slave;
};
