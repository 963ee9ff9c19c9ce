// The in-memory serial cable. One mutex guards the whole wire; the program's
// end is woken through an event that is set exactly while it has something to
// notice (unread bytes, or a hang-up it has not yet seen).
#include "memory_line.h"

#include "platform/held_bytes.h"
#include "platform/serial_line.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace
{

// Two classes share one cable: ProgramEnd is a thin handle that forwards to Wire, and Wire holds
// the queues, speeds and flags under its mutex. A peer write lands in m_toProgram and raises the
// receive event, which brings the program's thread out of Wait to read; program writes go straight
// to m_toPeer until PeerTake. A configuration call first passes RunConfigStep, where a hang-up or
// an injected failure stops it. Destroying the handle closes the program's end, and only then can
// the wire be opened again.
class Wire;

class ProgramEnd final : public SerialLine
{
  public:
    explicit ProgramEnd(std::shared_ptr<Wire> wire) : m_wire(std::move(wire)) {}
    ~ProgramEnd() override;

    bool SetTimeouts(const LineTimeouts& timeouts) override;
    bool SetEventMask(uint32_t mask) override;
    uint32_t EventMask() const override { return m_mask; }
    bool GetState(LineState& state) override;
    bool SetState(const LineState& state) override;
    bool Purge() override;
    bool PurgeReceived() override { return Purge(); }
    bool BytesWaiting(int& count) override;
    bool ReadBytes(uint8_t* bytes, size_t capacity, size_t& count, MonotonicTime& arrival) override;
    bool Write(const uint8_t* bytes, size_t count, const LineEvent* abandon) override;
    bool ArmEventWait() override;
    int Wait(LineEvent& stop, LineEvent& writeRequest) override;
    bool Gone() const override;

  private:
    // Shared ownership keeps the wire alive for as long as the program's end exists, even if the
    // test drops its own pointer first.
    std::shared_ptr<Wire> m_wire;
    uint32_t m_mask = 0;
    LineTimeouts m_timeouts;
};

class Wire final : public MemoryWire
{
  public:
    // Each opening starts with default line settings and no unread input, but the peer's speed,
    // bytes not yet taken by the peer and a pending injected failure carry over from before.
    std::unique_ptr<SerialLine> OpenProgramEnd() override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_open) return nullptr;
        m_open = true;
        m_gone = false;
        m_goneNoticed = false;
        m_state = LineState{};
        m_programSpeed = m_state.baud;
        m_toProgram.Clear();
        UpdateReceiveEvent();
        return std::make_unique<ProgramEnd>(std::static_pointer_cast<Wire>(shared_from_this()));
    }

    void PeerWrite(const std::vector<uint8_t>& bytes) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (!m_open || m_gone) return;
        std::vector<uint8_t> arriving(bytes);
        // Speeds are compared when the bytes are sent, so a later speed change does not alter what
        // is already queued. With the peer at 19200 and the program at 9600, 0x55 arrives as 0xAA.
        if (m_peerSpeed != m_programSpeed)
            for (uint8_t& b : arriving)
                b = Garble(b);
        // The clock runs with m_mutex held, so it must not call back into this wire: the mutex is
        // not recursive and the call would deadlock.
        m_toProgram.Append(arriving.data(), arriving.size(), m_clock());
        UpdateReceiveEvent();
    }

    void SetClock(std::function<MonotonicTime()> clock) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_clock = std::move(clock);
    }

    void SetPeerSpeed(int baud) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_peerSpeed = baud;
    }
    int PeerSpeed() const override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_peerSpeed;
    }
    int ProgramSpeed() const override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_open ? m_programSpeed : 0;
    }

    std::vector<uint8_t> PeerTake() override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        std::vector<uint8_t> taken;
        // The swap empties the queue in one step, so no byte is handed out twice. It also works
        // after the program's end has closed.
        taken.swap(m_toPeer);
        return taken;
    }

    void HangUp() override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (!m_open) return;
        m_gone = true;
        // Unread input is lost with the device. The event is still set afterwards, because m_gone
        // without m_goneNoticed counts as something to notice.
        m_toProgram.Clear();
        UpdateReceiveEvent();
    }

    bool ProgramEndOpen() const override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_open;
    }

    bool Quiet() const override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return QuietLocked();
    }

    bool WaitQuiet(int timeoutMs) const override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [this] { return QuietLocked(); });
    }

    void FailConfigStep(ConfigStep step) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_failStep = step;
    }

    // ---- the program's end ----
    bool RunConfigStep(ConfigStep step)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // A hang-up is reported ahead of an injected failure, which then stays armed for a later
        // call.
        if (m_gone) return FailLine(LineErrorCode::DeviceGone);
        if (m_failStep == step) {
            m_failStep.reset();
            return FailLine(LineErrorCode::InvalidArgument);
        }
        return true;
    }

    LineState State()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_state;
    }

    void SetState(const LineState& state)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_state = state;
        m_programSpeed = state.baud;
    }

    bool Purge()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_gone) return FailLine(LineErrorCode::DeviceGone);
        m_toProgram.Clear();
        UpdateReceiveEvent();
        return true;
    }

    bool BytesWaiting(int& count)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        count = 0;
        if (m_gone) return FailLine(LineErrorCode::DeviceGone);
        count = static_cast<int>(m_toProgram.Size());
        return true;
    }

    bool ReadBytes(uint8_t* bytes, size_t capacity, size_t& count, MonotonicTime& arrival)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        count = 0;
        if (m_gone) return FailLine(LineErrorCode::DeviceGone);
        // An empty queue fails at once instead of waiting out any timeout; the blocking happens in
        // Wait.
        if (m_toProgram.Size() == 0) return FailLine(LineErrorCode::TimedOut);
        count = m_toProgram.Take(bytes, capacity, arrival);
        // Bytes left over by a small capacity keep the event set, so the next Wait has a reason to
        // return at once.
        UpdateReceiveEvent();
        return true;
    }

    bool Write(const uint8_t* bytes, size_t count)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_gone) return FailLine(LineErrorCode::DeviceGone);
        // Writing only appends to a queue, so it never blocks; the garbling choice holds for the
        // whole chunk because both speeds are read under the same lock.
        bool garble = m_peerSpeed != m_programSpeed;
        for (size_t i = 0; i < count; ++i)
            m_toPeer.push_back(garble ? Garble(bytes[i]) : bytes[i]);
        return true;
    }

    bool Gone() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_gone;
    }

    int Wait(LineEvent& stop, LineEvent& writeRequest)
    {
        {
            // The two events are published before blocking so that QuietLocked can inspect them
            // from other threads. The lock is released before the wait itself, otherwise PeerWrite
            // and HangUp could never get in to raise the event.
            std::lock_guard<std::mutex> guard(m_mutex);
            m_inWait = true;
            m_waitStop = &stop;
            m_waitWrite = &writeRequest;
            m_changed.notify_all();
        }
        // The position in this array is the returned index, so the order must agree with
        // SerialLine's constants such as kReceived, tested below.
        LineEvent* events[3] = {&stop, &m_receiveEvent, &writeRequest};
        int index = WaitForLineEvents(events, 3, -1);
        std::lock_guard<std::mutex> guard(m_mutex);
        m_inWait = false;
        // The pointers refer to the caller's events and are cleared before returning, so nothing
        // reads them once the wait is over.
        m_waitStop = nullptr;
        m_waitWrite = nullptr;
        if (index == SerialLine::kReceived && m_gone) {
            // The hang-up wakes the thread once. Without this mark the event would stay set, later
            // waits would return immediately and the wire would never become quiet.
            m_goneNoticed = true;
            UpdateReceiveEvent();
        }
        return index;
    }

    // Runs from ProgramEnd's destructor. It resets the receive event and does not raise one, so a
    // thread must have left Wait before the handle is destroyed.
    void Close()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_open = false;
        m_gone = false;
        m_toProgram.Clear();
        UpdateReceiveEvent();
        // A closed end counts as quiet, so anyone blocked in WaitQuiet has to be woken here as
        // well as on entry to Wait.
        m_changed.notify_all();
    }

  private:
    // Set exactly while the program's end has something to notice.
    void UpdateReceiveEvent()
    {
        // Call with m_mutex held after any change to the queue or the hang-up flags; the event is
        // derived from them and goes stale otherwise.
        if (m_toProgram.Size() > 0 || (m_gone && !m_goneNoticed))
            m_receiveEvent.Set();
        else
            m_receiveEvent.Reset();
    }

    // Nothing can change while the monitor thread sits in Wait but what the
    // flags below show: only that thread takes bytes or resets its events.
    bool QuietLocked() const
    {
        if (!m_open) return true;
        // m_inWait is tested first because both pointers are null outside Wait. A woken thread
        // that has not yet retaken the mutex still shows m_inWait, and the set event is what keeps
        // the answer false then.
        return m_inWait && !m_receiveEvent.IsSet() && !m_waitStop->IsSet() && !m_waitWrite->IsSet();
    }

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_open = false;
    bool m_gone = false;
    bool m_goneNoticed = false;
    bool m_inWait = false;
    LineEvent* m_waitStop = nullptr;
    LineEvent* m_waitWrite = nullptr;
    LineEvent m_receiveEvent;
    int m_peerSpeed = 9600;
    int m_programSpeed = 0;
    LineState m_state;
    HeldBytes m_toProgram; // each write of the peer stamped with m_clock
    std::function<MonotonicTime()> m_clock = MonotonicClockNow;
    std::vector<uint8_t> m_toPeer;
    // Holds at most one failure: a second FailConfigStep replaces the first. It is cleared when
    // the matching step runs.
    std::optional<MemoryWire::ConfigStep> m_failStep;
};

ProgramEnd::~ProgramEnd()
{
    m_wire->Close();
}

bool ProgramEnd::SetTimeouts(const LineTimeouts& timeouts)
{
    if (!m_wire->RunConfigStep(MemoryWire::ConfigStep::Timeouts)) return false;
    m_timeouts = timeouts;
    return true;
}

bool ProgramEnd::SetEventMask(uint32_t mask)
{
    if (!m_wire->RunConfigStep(MemoryWire::ConfigStep::EventMask)) return false;
    m_mask = mask;
    return true;
}

bool ProgramEnd::GetState(LineState& state)
{
    // On failure the caller's state is left untouched. The check and the copy lock the mutex
    // separately, so neither may be called with it held.
    if (!m_wire->RunConfigStep(MemoryWire::ConfigStep::GetState)) return false;
    state = m_wire->State();
    return true;
}

bool ProgramEnd::SetState(const LineState& state)
{
    if (!m_wire->RunConfigStep(MemoryWire::ConfigStep::SetState)) return false;
    m_wire->SetState(state);
    return true;
}

bool ProgramEnd::Purge()
{
    return m_wire->Purge();
}
bool ProgramEnd::BytesWaiting(int& count)
{
    return m_wire->BytesWaiting(count);
}
bool ProgramEnd::ReadBytes(uint8_t* bytes, size_t capacity, size_t& count, MonotonicTime& arrival)
{
    return m_wire->ReadBytes(bytes, capacity, count, arrival);
}
// The abandon event is ignored, since there is no blocking write to break off.
bool ProgramEnd::Write(const uint8_t* bytes, size_t count, const LineEvent*)
{
    return m_wire->Write(bytes, count);
}

// The receive event is kept up to date by the wire itself, so there is nothing to arm; only a
// vanished device makes this fail.
bool ProgramEnd::ArmEventWait()
{
    if (m_wire->Gone()) return FailLine(LineErrorCode::DeviceGone);
    return true;
}

int ProgramEnd::Wait(LineEvent& stop, LineEvent& writeRequest)
{
    return m_wire->Wait(stop, writeRequest);
}
bool ProgramEnd::Gone() const
{
    return m_wire->Gone();
}

} // namespace

std::shared_ptr<MemoryWire> MemoryWire::Create()
{
    // The wire must be owned by a shared_ptr from the start, because OpenProgramEnd calls
    // shared_from_this.
    return std::make_shared<Wire>();
}
