// The simulator's end of a serial line: a new pseudo-terminal whose slave the
// program opens, or a pseudo-terminal the user made.
#pragma once

#include <memory>
#include <string>

class SimLine
{
  public:
    // A pseudo-terminal; the slave is kept open by the simulator (raw, 9600
    // baud) so the master never sees a hang-up when the program closes and
    // reopens it. nullptr with error set when it cannot be made.
    static std::unique_ptr<SimLine> CreatePty(std::string& error);
    // A pseudo-terminal of the user's own (one end of a pair another program
    // made), raw 8N1 at baud. Nothing else is opened: not the machine's serial
    // ports, not a console or this program's own terminal, nor anything the
    // program itself would refuse to open.
    static std::unique_ptr<SimLine> OpenDevice(const std::string& path, int baud, std::string& error);

    virtual ~SimLine() = default;
    // The descriptor to poll for input and to write replies to (non-blocking).
    virtual int Fd() const = 0;
    // What the program opens and a COMn link points at. For a new pty, a name
    // that exists only while this simulator runs (its own descriptor of the
    // slave under /proc/<pid>/fd): a link left behind by a simulator that was
    // killed leads nowhere, never to the terminal of a program that was
    // handed the same pty number later. For a device, its path as given.
    virtual std::string Name() const = 0;
    // The speed bytes arrive at now: the program's setting on a pty (read
    // from the master, which sees the slave's termios), the device's own speed.
    virtual int LineSpeed() const = 0;
    // The radio's own rate changed: a device follows once its output is sent;
    // a pty has no rate of its own.
    virtual void SetOwnSpeed(int baud) = 0;
};
