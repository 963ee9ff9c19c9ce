// One serial line as CComPort drives it, and the events its monitor thread waits on.
//
// Two implementations: the system's serial devices (posix/serial_line_posix.cpp)
// and the in-memory cable of the tests (tests/support/memory_line.h). Both are
// used by one thread at a time: the dialog's thread while no monitor thread
// runs, the monitor thread while it does.
//
// Failures return false and leave their description in LastLineError() of the
// calling thread, the way Win32 keeps a last-error code.
#pragma once

#include "platform/monotonic_time.h"
#include "platform/port_names.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// ---- events ----

// A manual-reset event: only Reset() clears it.
class LineEvent
{
  public:
    LineEvent();
    ~LineEvent();
    LineEvent(const LineEvent&) = delete;
    LineEvent& operator=(const LineEvent&) = delete;

    void Set();
    void Reset();
    bool IsSet() const { return m_set.load(); }
    // What the OS waits on (an eventfd on posix).
    intptr_t NativeHandle() const { return m_handle; }

  private:
    intptr_t m_handle = -1;
    std::atomic<bool> m_set{false};
    std::mutex m_mutex;
};

// Blocks until one of the events is set and returns the lowest index of those
// set; -1 when timeoutMs (>= 0) passes first. A negative timeout waits for ever.
int WaitForLineEvents(LineEvent* const* events, int count, int timeoutMs);

// ---- errors ----

struct LineError {
    std::string text;       // the system's own text for the failure, CP936
    bool gone = false;      // the device has disappeared (unplugged, other side closed)
    bool badHandle = false; // the line has no usable device behind it
    bool abandoned = false; // a write given up because the port is closing
    // Opening was refused to this user: the group that owns the device
    // (empty when unknown) and whether the user is a member of it.
    bool accessDenied = false;
    std::string deviceGroup;
    bool inDeviceGroup = false;
    // Whether the group's own bits would let a member read and write it, and
    // the device's owner and mode ("root", "crw-------") for when they do not.
    bool groupMayUse = false;
    std::string deviceOwner;
    std::string deviceMode;
    // Opening was refused because another program has the port open, and
    // which processes have it open, when they can be seen.
    bool heldElsewhere = false;
    std::vector<std::string> holders;
    // The device is a system console: never opened, whatever name reaches it.
    bool systemConsole = false;
    // The name now reaches another device than the one required (RequiredDevice).
    bool otherDevice = false;
};

const LineError& LastLineError();
void SetLastLineError(LineError error);

// While one lives, the opens of this thread (OpenSerialDevice) must reach
// this device node: a name pointed at another device since the user chose it
// is refused, before that device is opened, with LastLineError().otherDevice
// set. A node that is not present requires nothing. Scopes nest.
class RequiredDevice
{
  public:
    explicit RequiredDevice(const DeviceNode& node);
    ~RequiredDevice();
    RequiredDevice(const RequiredDevice&) = delete;
    RequiredDevice& operator=(const RequiredDevice&) = delete;
    // The node this thread's opens must reach now.
    static const DeviceNode& Now();

  private:
    DeviceNode m_outer;
};

// The system's texts of the failures the portable code names itself.
enum class LineErrorCode { InvalidArgument, DeviceGone, TimedOut, BadHandle };
std::string LineErrorText(LineErrorCode code);
// Sets LastLineError() to that failure and returns false, for `return Fail(...)`.
bool FailLine(LineErrorCode code);

// ---- settings ----

struct LineTimeouts {
    uint32_t readIntervalMs = 0;
    uint32_t readTotalMultiplierMs = 0;
    uint32_t readTotalConstantMs = 0;
    uint32_t writeTotalMultiplierMs = 0; // per byte
    uint32_t writeTotalConstantMs = 0;
};

enum class StopBits { One, OneAndHalf, Two };

// The line state: what the configuration reads, changes and writes back.
struct LineState {
    int baud = 9600;
    char parity = 'N'; // N, E, O, M or S
    int dataBits = 8;  // 5 to 8
    StopBits stopBits = StopBits::One;
    char eventChar = 0;     // the character that marks EV_RXFLAG
    bool rtsEnable = false; // RTS raised while the line is open
};

// How long one character takes on the wire: start bit, data, parity, stop bits.
std::chrono::nanoseconds CharacterTime(const LineState& state);

// Applies a settings text such as "baud=9600 parity=N data=8 stop=1" to state.
// Keys may come in any order and be left out; parity letters are case-blind;
// stop is 1, 1.5 or 2. False for anything else, with LastLineError() set and
// state unchanged.
bool BuildLineState(const char* settings, LineState& state);

// Comm event mask bits.
constexpr uint32_t EV_RXCHAR = 0x0001;
constexpr uint32_t EV_RXFLAG = 0x0002;
constexpr uint32_t EV_TXEMPTY = 0x0004;
constexpr uint32_t EV_CTS = 0x0008;
constexpr uint32_t EV_DSR = 0x0010;
constexpr uint32_t EV_RLSD = 0x0020;
constexpr uint32_t EV_BREAK = 0x0040;
constexpr uint32_t EV_ERR = 0x0080;
constexpr uint32_t EV_RING = 0x0100;

// ---- the line ----

class SerialLine
{
  public:
    // Results of Wait, in priority order.
    enum WaitResult : int { kStop = 0, kReceived = 1, kWriteRequested = 2 };

    // Closing discards pending output first, so it never waits for the peer.
    virtual ~SerialLine() = default;

    // The configuration steps, in the order the port engine applies them.
    virtual bool SetTimeouts(const LineTimeouts& timeouts) = 0;
    virtual bool SetEventMask(uint32_t mask) = 0;
    virtual uint32_t EventMask() const = 0;
    virtual bool GetState(LineState& state) = 0;
    // Applies the state and reads it back: a device that keeps other settings
    // than those asked for fails with InvalidArgument.
    virtual bool SetState(const LineState& state) = 0;

    // Discards everything not yet read or not yet sent, also bytes the line
    // itself holds.
    virtual bool Purge() = 0;
    // Discards what has been received and not yet read, keeping what is
    // still being sent: here a finished write may still sit in the driver.
    virtual bool PurgeReceived() = 0;
    // Received bytes waiting to be read: never 0 while there are some. A line
    // that reads in bulk counts what it holds and asks the driver only when
    // it holds nothing.
    virtual bool BytesWaiting(int& count) = 0;
    // Reads at least one byte, waiting up to the read time-outs for it, and at
    // most capacity of what one read of the device got (held by the line, or
    // read now); arrival is when that read returned, on the monotonic clock.
    virtual bool ReadBytes(uint8_t* bytes, size_t capacity, size_t& count, MonotonicTime& arrival) = 0;
    bool ReadBytes(uint8_t* bytes, size_t capacity, size_t& count)
    {
        MonotonicTime arrival;
        return ReadBytes(bytes, capacity, count, arrival);
    }
    // One byte, as a batch read of one.
    bool ReadByte(uint8_t& byte)
    {
        size_t count = 0;
        return ReadBytes(&byte, 1, count);
    }
    // Writes all count bytes, bounded by the write time-outs. While the device
    // does not take them, abandon (if given) being set ends the write early:
    // a port that is being closed does not wait for a peer that never reads.
    virtual bool Write(const uint8_t* bytes, size_t count, const LineEvent* abandon) = 0;

    // Lets received bytes gather until `until` before Wait reports them. A
    // line whose every wake-up costs (posix) then looks at the device every
    // few milliseconds instead of waking for each chunk, and stamps what it
    // finds as having come at the line's speed after the read before (never
    // later than the look). A look that finds nothing ends the hold: a pause
    // has begun, and what was read is reported at once. A stop or write
    // request, a full read's worth of bytes or the device going away also end
    // it (bytes that have come are then reported before the write request).
    // Lines that cost nothing per wake-up ignore it.
    virtual void HoldInput(MonotonicTime until) { (void)until; }
    // Starts a wait for a line event. Fails (gone) while the device is gone.
    virtual bool ArmEventWait() = 0;
    // Waits for the stop event, received bytes (or the device disappearing,
    // once) or the write event; returns the lowest index ready.
    virtual int Wait(LineEvent& stop, LineEvent& writeRequest) = 0;
    // The device has disappeared: transfers fail, Wait no longer watches it.
    virtual bool Gone() const = 0;
    // The device node the line was opened on; not present when unknown.
    virtual DeviceNode Node() const { return DeviceNode{}; }
};

// Opens a serial device of the system exclusively and sets it raw.
// nullptr, with LastLineError() saying why, when it does not exist, is not a
// terminal, is a system console, cannot be opened or another holder has it.
// The consoles are those the roots' sysfs and console list name (the
// machine's own when not given).
std::unique_ptr<SerialLine> OpenSerialDevice(const std::string& devicePath);
std::unique_ptr<SerialLine> OpenSerialDevice(const std::string& devicePath, const PortNamespaceRoots& roots);
