// A serial device through termios. Input is read in bulk into a buffer that
// one-byte reads are served from; purge and bytes-waiting include it.
//
// A device that goes away (adapter unplugged, pty master closed) makes poll
// report POLLHUP/POLLERR for ever and read() return 0 or EIO: the line then
// marks itself gone and stops watching the descriptor, so nobody spins on it.
#include "platform/posix/serial_line_posix.h"

#include "platform/held_bytes.h"
#include "platform/posix/device_access.h"
#include "platform/posix/errno_text.h"
#include "platform/posix/pseudo_terminal.h"
#include "platform/posix/system_consoles.h"
#include "platform/posix/termios_state.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <set>
#include <vector>

namespace
{

constexpr size_t kBulkRead = 4096;
constexpr uint32_t kKnownEventBits = 0x1FFF;
// While input is held, the device is looked at this often instead of being
// watched: a steady stream then wakes the thread a hundred times a second,
// not once for every chunk the driver passes on.
constexpr auto kLookEvery = std::chrono::milliseconds(10);

using Clock = std::chrono::steady_clock;

// A failed open: the system's text, and for a refusal to this user the
// group that could grant access.
std::unique_ptr<SerialLine> RefuseOpen(int error, const std::string& devicePath)
{
    LineError e;
    e.text = ErrnoText(error);
    e.heldElsewhere = error == EWOULDBLOCK || error == EBUSY; // the lock, or TIOCEXCL
    if (e.heldElsewhere) e.holders = ProcessesHoldingDevice(devicePath);
    if (error == EACCES || error == EPERM) DescribeAccess(devicePath, e);
    SetLastLineError(std::move(e));
    return nullptr;
}

// A device never to be opened, for the reason the flag names.
std::unique_ptr<SerialLine> RefuseDevice(int error, bool LineError::*reason)
{
    LineError e;
    e.text = ErrnoText(error);
    e.*reason = true;
    SetLastLineError(std::move(e));
    return nullptr;
}

DeviceNode NodeOfStat(const struct stat& st)
{
    return DeviceNode{true, static_cast<uint64_t>(st.st_rdev), static_cast<uint64_t>(st.st_ino)};
}

// Whether a node found at the path is the one this thread's opens must reach.
bool IsRequired(const struct stat& st)
{
    const DeviceNode& required = RequiredDevice::Now();
    return !required.present || NodeOfStat(st) == required;
}

bool IsGoneError(int error)
{
    return error == EIO || error == ENXIO || error == ENODEV;
}

// The time left until deadline, for poll(); -1 for no deadline.
int MsLeft(const Clock::time_point* deadline)
{
    if (deadline == nullptr) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// The time left until t for poll(), rounded up so the wait does not end
// just before it.
int MsLeftRoundedUp(Clock::time_point t)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(t - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

class PosixSerialLine final : public SerialLine
{
  public:
    PosixSerialLine(int fd, PosixSerialCalls calls, DeviceNode node)
        : m_os(std::move(calls)), m_fd(fd), m_node(node)
    {
    }

    ~PosixSerialLine() override
    {
        // Output still pending would make close() wait for the peer (up to 30 s).
        m_os.tcflush(m_fd, TCIOFLUSH);
        // A pseudo-terminal keeps TIOCEXCL after the close while its master
        // lives, so the next open by a user other than root would fail.
        m_os.ioctl(m_fd, TIOCNXCL, nullptr);
        m_os.close(m_fd);
    }

    bool SetTimeouts(const LineTimeouts& timeouts) override
    {
        termios t{};
        if (Retry([&] { return m_os.tcgetattr(m_fd, &t); }) < 0) return FailErrno(errno);
        m_timeouts = timeouts;
        return true;
    }

    bool SetEventMask(uint32_t mask) override
    {
        if (mask & ~kKnownEventBits) return FailLine(LineErrorCode::InvalidArgument);
        m_mask = mask;
        return true;
    }

    uint32_t EventMask() const override { return m_mask; }

    bool GetState(LineState& state) override
    {
        termios t{};
        if (Retry([&] { return m_os.tcgetattr(m_fd, &t); }) < 0) return FailErrno(errno);
        state.eventChar = m_eventChar;
        state.rtsEnable = m_rtsEnable;
        ReadLineState(t, state);
        return true;
    }

    bool SetState(const LineState& state) override
    {
        termios wanted{};
        if (Retry([&] { return m_os.tcgetattr(m_fd, &wanted); }) < 0) return FailErrno(errno);
        if (!ApplyLineState(state, wanted)) return FailLine(LineErrorCode::InvalidArgument);
        if (Retry([&] { return m_os.tcsetattr(m_fd, TCSANOW, &wanted); }) < 0) return FailErrno(errno);
        // tcsetattr succeeds when any part applied: only the read-back tells.
        termios actual{};
        if (Retry([&] { return m_os.tcgetattr(m_fd, &actual); }) < 0) return FailErrno(errno);
        if (!SameLineSettings(wanted, actual)) return FailLine(LineErrorCode::InvalidArgument);
        if (!SetRts(state.rtsEnable)) return false;
        m_characterTime = CharacterTime(state);
        m_eventChar = state.eventChar;
        m_rtsEnable = state.rtsEnable;
        return true;
    }

    bool Purge() override { return Flush(TCIOFLUSH); }
    bool PurgeReceived() override { return Flush(TCIFLUSH); }

    // While the layer holds bytes, those are the count: the driver's own
    // count is asked (one system call) only when they are used up.
    bool BytesWaiting(int& count) override
    {
        count = static_cast<int>(Buffered());
        if (m_gone || count > 0) return true;
        int queued = 0;
        if (Retry([&] { return m_os.ioctl(m_fd, FIONREAD, &queued); }) < 0) return FailErrno(errno);
        count += queued;
        return true;
    }

    bool ReadBytes(uint8_t* bytes, size_t capacity, size_t& count, MonotonicTime& arrival) override
    {
        count = 0;
        if (capacity == 0) return true;
        if (m_held.Size() == 0) {
            if (m_gone) return FailLine(LineErrorCode::DeviceGone);
            if (!FillBuffer()) return false;
        }
        count = m_held.Take(bytes, capacity, arrival);
        return true;
    }

    bool Write(const uint8_t* bytes, size_t count, const LineEvent* abandon) override
    {
        if (m_gone) return FailLine(LineErrorCode::DeviceGone);
        uint64_t limitMs =
            uint64_t{m_timeouts.writeTotalMultiplierMs} * count + m_timeouts.writeTotalConstantMs;
        Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs);
        const Clock::time_point* bound = limitMs == 0 ? nullptr : &deadline;
        size_t done = 0;
        while (done < count) {
            ssize_t n = m_os.write(m_fd, bytes + done, count - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return FailErrno(errno);
            if (!WaitReady(POLLOUT, bound, abandon)) return false;
        }
        return true;
    }

    bool ArmEventWait() override
    {
        if (m_gone) return FailLine(LineErrorCode::DeviceGone);
        if (m_badHandle) return FailLine(LineErrorCode::BadHandle);
        return true;
    }

    void HoldInput(MonotonicTime until) override
    {
        const Clock::time_point now = Clock::now();
        m_holding = until > now && !m_gone && !m_badHandle;
        m_holdUntil = until;
        m_nextLook = now + kLookEvery;
    }

    int Wait(LineEvent& stop, LineEvent& writeRequest) override
    {
        while (true) {
            // A write request, the device's loss or a full read's worth ends
            // the hold: what has come is served first.
            if (m_holding && (writeRequest.IsSet() || m_untold || Buffered() >= kBulkRead)) m_holding = false;
            // Held input is looked at, not watched.
            bool watchDevice = !m_gone && !m_badHandle && !m_deviceIdle && !m_holding;
            pollfd fds[3] = {
                {static_cast<int>(stop.NativeHandle()), POLLIN, 0},
                {watchDevice ? m_fd : -1, POLLIN, 0},
                {static_cast<int>(writeRequest.NativeHandle()), POLLIN, 0},
            };
            // Nothing to wait for when bytes are already buffered or the
            // loss of the device has not been told yet.
            int timeout = (!m_holding && (Buffered() > 0 || m_untold)) ? 0 : (m_deviceIdle ? 10 : -1);
            // The hold ends at a look, so its end costs no wake-up of its own.
            const Clock::time_point look = m_nextLook;
            if (m_holding) timeout = MsLeftRoundedUp(look);
            int n = m_os.poll(fds, 3, timeout);
            m_deviceIdle = false;
            if (n < 0 && errno != EINTR) {
                // The descriptor cannot be watched: stop watching it, report it
                // through ArmEventWait, keep serving the events (from their
                // flags, at a gentle pace should poll keep failing).
                if (m_badHandle) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                MarkUnwatchable();
                n = 0;
            }
            if (stop.IsSet()) return kStop;
            if (n > 0 && watchDevice) TakeDeviceEvents(fds[1].revents);
            if (m_holding && Clock::now() >= look) LookAtHeldInput();
            if (m_holding) continue;
            if (Buffered() > 0) return kReceived;
            if (m_untold) {
                m_untold = false;
                return kReceived;
            }
            if (writeRequest.IsSet()) return kWriteRequested;
        }
    }

    bool Gone() const override { return m_gone; }
    DeviceNode Node() const override { return m_node; }

  private:
    template <typename Call> static int Retry(Call call)
    {
        int result;
        do
            result = call();
        while (result < 0 && errno == EINTR);
        return result;
    }

    size_t Buffered() const { return m_held.Size(); }

    bool Flush(int queues)
    {
        m_held.Clear();
        if (m_gone) return true;
        if (Retry([&] { return m_os.tcflush(m_fd, queues); }) < 0) return FailErrno(errno);
        return true;
    }

    bool FailErrno(int error)
    {
        if (IsGoneError(error)) MarkGone();
        LineError e;
        e.text = ErrnoText(error);
        e.gone = IsGoneError(error);
        e.badHandle = error == EBADF;
        SetLastLineError(std::move(e));
        return false;
    }

    void MarkGone()
    {
        if (m_gone) return;
        m_gone = true;
        m_untold = true;
    }

    void MarkUnwatchable()
    {
        if (m_badHandle) return;
        m_badHandle = true;
        m_untold = true;
    }

    bool SetRts(bool raise)
    {
        int bits = TIOCM_RTS;
        if (Retry([&] { return m_os.ioctl(m_fd, raise ? TIOCMBIS : TIOCMBIC, &bits); }) == 0) return true;
        // No modem lines (a pseudo-terminal): nothing to raise.
        if (errno == ENOTTY || errno == EINVAL) return true;
        return FailErrno(errno);
    }

    // After poll() said something about the device: read what is there, or
    // decide that it is gone. A bare read() of 0 is not a hang-up.
    void TakeDeviceEvents(short revents)
    {
        if (revents & POLLNVAL) {
            MarkUnwatchable();
            return;
        }
        bool hangUp = (revents & (POLLHUP | POLLERR)) != 0;
        if (revents & (POLLIN | POLLHUP | POLLERR)) {
            size_t before = Buffered();
            ReadAvailable();
            if (!m_gone && !hangUp && Buffered() == before) m_deviceIdle = true;
        }
        if (hangUp) MarkGone();
    }

    // A look at held input: what came since the read before is read, and
    // stamped as having come at the line's speed right after it (a stream
    // that ended meanwhile ended about when its last byte would have, not at
    // the look); nothing new means a pause began, which ends the hold.
    void LookAtHeldInput()
    {
        const Clock::time_point since = m_lastRead;
        const size_t before = Buffered();
        const size_t count = ReadAvailable();
        if (count > 0)
            m_held.RestampNewest(before, std::min(m_lastRead, since + m_characterTime * static_cast<int64_t>(count)));
        m_nextLook = Clock::now() + kLookEvery;
        if (count == 0 || Clock::now() >= m_holdUntil) m_holding = false;
    }

    // Reads whatever the device holds now, without waiting; returns how many
    // bytes came.
    size_t ReadAvailable()
    {
        size_t total = 0;
        while (!m_gone) {
            uint8_t chunk[kBulkRead];
            ssize_t n = m_os.read(m_fd, chunk, sizeof chunk);
            if (n > 0) {
                m_lastRead = Clock::now();
                m_held.Append(chunk, static_cast<size_t>(n), m_lastRead);
                total += static_cast<size_t>(n);
                if (static_cast<size_t>(n) < sizeof chunk) return total;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && IsGoneError(errno)) MarkGone();
            return total;
        }
        return total;
    }

    // One bulk read, waiting up to the read time-out for the first byte.
    bool FillBuffer()
    {
        uint64_t limitMs = uint64_t{m_timeouts.readTotalMultiplierMs} + m_timeouts.readTotalConstantMs;
        Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs);
        const Clock::time_point* bound = limitMs == 0 ? nullptr : &deadline;
        while (true) {
            uint8_t chunk[kBulkRead];
            ssize_t n = m_os.read(m_fd, chunk, sizeof chunk);
            if (n > 0) {
                m_held.Clear();
                m_lastRead = Clock::now();
                m_held.Append(chunk, static_cast<size_t>(n), m_lastRead);
                return true;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return FailErrno(errno);
            if (!WaitReady(POLLIN, bound, nullptr)) return false;
        }
    }

    // Waits until the device is ready for events, the deadline passes
    // (TimedOut), abandon is set or the device turns out gone.
    bool WaitReady(short events, const Clock::time_point* deadline, const LineEvent* abandon)
    {
        while (true) {
            pollfd fds[2] = {{m_fd, events, 0},
                             {abandon ? static_cast<int>(abandon->NativeHandle()) : -1, POLLIN, 0}};
            int n = m_os.poll(fds, 2, MsLeft(deadline));
            const pollfd& fd = fds[0];
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return FailErrno(errno);
            if (abandon && abandon->IsSet()) {
                LineError e;
                e.text = LineErrorText(LineErrorCode::TimedOut);
                e.abandoned = true;
                SetLastLineError(std::move(e));
                return false;
            }
            if (n == 0) return FailLine(LineErrorCode::TimedOut);
            if (fd.revents & POLLNVAL) return FailErrno(EBADF);
            if (fd.revents & (POLLHUP | POLLERR)) {
                if (events & POLLIN) ReadAvailable();
                if (Buffered() > 0) return true;
                MarkGone();
                return FailLine(LineErrorCode::DeviceGone);
            }
            if (fd.revents & events) return true;
        }
    }

    PosixSerialCalls m_os;
    int m_fd;
    DeviceNode m_node;
    uint32_t m_mask = 0;
    LineTimeouts m_timeouts;
    char m_eventChar = 0;
    bool m_rtsEnable = false;
    HeldBytes m_held;
    std::atomic<bool> m_gone{false};
    bool m_untold = false; // Wait has not yet woken for the device being lost
    bool m_badHandle = false;
    bool m_deviceIdle = false; // readable but nothing came: look again shortly
    bool m_holding = false;    // input is left to gather until m_holdUntil
    Clock::time_point m_holdUntil{};
    Clock::time_point m_nextLook{};                      // while holding
    Clock::time_point m_lastRead{};                      // when the last read that got bytes returned
    std::chrono::nanoseconds m_characterTime{1041666};   // 9600 8N1 until configured
};

} // namespace

PosixSerialCalls SystemSerialCalls()
{
    PosixSerialCalls c;
    c.open = [](const char* path, int flags) { return ::open(path, flags); };
    c.close = [](int fd) { return ::close(fd); };
    c.ioctl = [](int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); };
    c.tcgetattr = [](int fd, termios* t) { return ::tcgetattr(fd, t); };
    c.tcsetattr = [](int fd, int actions, const termios* t) { return ::tcsetattr(fd, actions, t); };
    c.tcflush = [](int fd, int queue) { return ::tcflush(fd, queue); };
    c.poll = [](pollfd* fds, nfds_t count, int timeoutMs) { return ::poll(fds, count, timeoutMs); };
    c.read = [](int fd, void* buf, size_t count) { return ::read(fd, buf, count); };
    c.write = [](int fd, const void* buf, size_t count) { return ::write(fd, buf, count); };
    c.flock = [](int fd, int operation) { return ::flock(fd, operation); };
    c.fstat = [](int fd, struct stat* st) { return ::fstat(fd, st); };
    return c;
}

namespace
{

// Refuses, with LastLineError() set, a character device that is a console,
// is not the node this thread's opens must reach, or is not of the kind asked for.
bool RefusedNode(const struct stat& st, const std::set<dev_t>& consoles, TerminalKind kind,
                 const std::string& devicePath)
{
    if (consoles.count(st.st_rdev) != 0) return RefuseDevice(EPERM, &LineError::systemConsole), true;
    if (!IsRequired(st)) return RefuseDevice(ENXIO, &LineError::otherDevice), true;
    if (kind == TerminalKind::PseudoTerminal && !IsPseudoTerminalSlave(st.st_rdev))
        return RefuseOpen(EPERM, devicePath), true;
    return false;
}

} // namespace

int OpenTerminal(const std::string& devicePath, const PosixSerialCalls& os, const PortNamespaceRoots& roots,
                 termios& settings, TerminalKind kind)
{
    if (devicePath.empty()) return RefuseOpen(ENOENT, devicePath), -1;
    // Not even opened: opening a serial port raises its modem lines.
    const std::set<dev_t> consoles = SystemConsoleDevices(roots);
    struct stat before {
    };
    if (::stat(devicePath.c_str(), &before) == 0 && S_ISCHR(before.st_mode) &&
        RefusedNode(before, consoles, kind, devicePath))
        return -1;
    const int fd = os.open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return RefuseOpen(errno, devicePath), -1;
    // Only a terminal is a serial line: a character device whose line
    // settings can be read. A file or a FIFO would be "readable" for ever
    // with nothing to read, and /dev/urandom an endless stream; what a
    // non-terminal answers varies (ENOTTY, EINVAL), so only success counts.
    struct stat st {
    };
    const bool isChar = os.fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
    // The name may have been pointed elsewhere since it was looked at.
    if (isChar && RefusedNode(st, consoles, kind, devicePath)) {
        os.close(fd);
        return -1;
    }
    if (!isChar || os.tcgetattr(fd, &settings) != 0) {
        const int error = isChar && IsGoneError(errno) ? errno : ENOTTY;
        os.close(fd);
        return RefuseOpen(error, devicePath), -1;
    }
    return fd;
}

std::unique_ptr<SerialLine> OpenPosixSerialLine(const std::string& devicePath, PosixSerialCalls os,
                                                const PortNamespaceRoots& roots)
{
    termios t{};
    const int fd = OpenTerminal(devicePath, os, roots, t);
    if (fd < 0) return nullptr;
    // flock holds against root too, which TIOCEXCL does not.
    if (os.flock(fd, LOCK_EX | LOCK_NB) < 0) {
        const int error = errno;
        os.close(fd);
        return RefuseOpen(error, devicePath);
    }
    os.ioctl(fd, TIOCEXCL, nullptr);
    // Raw at once, so a pseudo-terminal does not echo what arrives before the
    // configuration; a refusal here shows up in the configuration steps.
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    os.tcsetattr(fd, TCSANOW, &t);
    struct stat st {
    };
    const DeviceNode node = os.fstat(fd, &st) == 0 ? NodeOfStat(st) : DeviceNode{};
    return std::make_unique<PosixSerialLine>(fd, std::move(os), node);
}

std::unique_ptr<SerialLine> OpenSerialDevice(const std::string& devicePath)
{
    return OpenPosixSerialLine(devicePath, SystemSerialCalls());
}

std::unique_ptr<SerialLine> OpenSerialDevice(const std::string& devicePath, const PortNamespaceRoots& roots)
{
    return OpenPosixSerialLine(devicePath, SystemSerialCalls(), roots);
}
