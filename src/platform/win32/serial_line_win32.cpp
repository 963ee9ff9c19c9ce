// A serial device through the Win32 comm API with overlapped I/O.
//
// Received bytes wake the monitor through a pending one-byte overlapped read
// rather than WaitCommEvent: it works on Windows and under Wine, where
// WaitCommEvent on a terminal ends at once and EV_RXFLAG does not exist. When
// that read brings a byte, whatever else the driver holds is read in bulk into
// the line's buffer, from which one-byte reads are served.
#include "platform/held_bytes.h"
#include "platform/serial_line.h"
#include "platform/win32/message_pump.h"
#include "platform/win32/system_error_text.h"
#include "platform/win32/wide_path.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace
{

constexpr DWORD kQueueSize = 4096;
constexpr uint32_t kKnownEventBits = 0x1FFF;

// What a transfer on a port whose adapter was pulled out ends with, as USB
// serial drivers report it.
bool IsGoneError(DWORD error)
{
    return error == ERROR_DEVICE_NOT_CONNECTED || error == ERROR_BAD_COMMAND || error == ERROR_GEN_FAILURE ||
           error == ERROR_ACCESS_DENIED || error == ERROR_FILE_NOT_FOUND || error == ERROR_DEVICE_REMOVED ||
           error == ERROR_BROKEN_PIPE || error == ERROR_DEV_NOT_EXIST;
}

bool Fail(DWORD error, bool gone = false)
{
    LineError e;
    e.text = SystemErrorText(error);
    e.gone = gone || IsGoneError(error);
    e.badHandle = error == ERROR_INVALID_HANDLE;
    SetLastLineError(std::move(e));
    return false;
}

// Reads that end at once without a byte (a driver that keeps aborting them)
// are armed again after a pause that doubles up to this, so that they cannot
// spin a core; a read that brings a byte or waits starts the count anew.
constexpr DWORD kLongestReadPauseMs = 64;

// A read that ended without a byte and without a fault: cancelled by a
// purge, or ended by the read time-outs (Windows reports those as success
// with no byte, Wine as ERROR_TIMEOUT).
bool IsEndOfWait(DWORD error)
{
    return error == ERROR_OPERATION_ABORTED || error == ERROR_TIMEOUT;
}

char ParityLetter(BYTE parity)
{
    switch (parity) {
    case EVENPARITY:
        return 'E';
    case ODDPARITY:
        return 'O';
    case MARKPARITY:
        return 'M';
    case SPACEPARITY:
        return 'S';
    default:
        return 'N';
    }
}

const char* StopText(StopBits bits)
{
    switch (bits) {
    case StopBits::OneAndHalf:
        return "1.5";
    case StopBits::Two:
        return "2";
    default:
        return "1";
    }
}

StopBits StopFromDcb(BYTE stop)
{
    return stop == TWOSTOPBITS ? StopBits::Two : stop == ONE5STOPBITS ? StopBits::OneAndHalf : StopBits::One;
}

// An OVERLAPPED record with an event of its own: the wake-up read and a
// write are never mistaken for each other.
struct Overlapped {
    OVERLAPPED record{};
    Overlapped() { record.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    ~Overlapped() { CloseHandle(record.hEvent); }
    Overlapped(const Overlapped&) = delete;
    Overlapped& operator=(const Overlapped&) = delete;
    void Restart()
    {
        HANDLE event = record.hEvent;
        record = OVERLAPPED{};
        record.hEvent = event;
        ResetEvent(event);
    }
};

class Win32SerialLine final : public SerialLine
{
  public:
    explicit Win32SerialLine(HANDLE handle) : m_handle(handle) {}

    ~Win32SerialLine() override
    {
        CancelRead();
        PurgeComm(m_handle, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
        CloseHandle(m_handle);
    }

    bool SetTimeouts(const LineTimeouts& timeouts) override
    {
        COMMTIMEOUTS t{};
        t.ReadIntervalTimeout = timeouts.readIntervalMs;
        t.ReadTotalTimeoutMultiplier = timeouts.readTotalMultiplierMs;
        t.ReadTotalTimeoutConstant = timeouts.readTotalConstantMs;
        t.WriteTotalTimeoutMultiplier = timeouts.writeTotalMultiplierMs;
        t.WriteTotalTimeoutConstant = timeouts.writeTotalConstantMs;
        if (!SetCommTimeouts(m_handle, &t)) return Fail(GetLastError());
        m_timeouts = timeouts;
        return true;
    }

    bool SetEventMask(uint32_t mask) override
    {
        if (mask & ~kKnownEventBits) return FailLine(LineErrorCode::InvalidArgument);
        // Wine has no EV_RXFLAG: the line does not rely on comm events to
        // wake, so a refusal of the flag costs nothing.
        if (!SetCommMask(m_handle, mask) && !SetCommMask(m_handle, mask & ~EV_RXFLAG))
            return Fail(GetLastError());
        m_mask = mask;
        return true;
    }

    uint32_t EventMask() const override { return m_mask; }

    bool GetState(LineState& state) override
    {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (!GetCommState(m_handle, &dcb)) return Fail(GetLastError());
        state.baud = static_cast<int>(dcb.BaudRate);
        state.parity = ParityLetter(dcb.Parity);
        state.dataBits = dcb.ByteSize;
        state.stopBits = StopFromDcb(dcb.StopBits);
        state.eventChar = dcb.EvtChar;
        state.rtsEnable = dcb.fRtsControl == RTS_CONTROL_ENABLE;
        return true;
    }

    bool SetState(const LineState& state) override
    {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (!GetCommState(m_handle, &dcb)) return Fail(GetLastError());
        char settings[96];
        std::snprintf(settings, sizeof settings, "baud=%d parity=%c data=%d stop=%s", state.baud,
                      state.parity, state.dataBits, StopText(state.stopBits));
        if (!BuildCommDCBA(settings, &dcb)) return Fail(GetLastError());
        // Raw bytes both ways: no flow control of any kind.
        dcb.fBinary = TRUE;
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        dcb.fDsrSensitivity = FALSE;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fErrorChar = FALSE;
        dcb.fNull = FALSE;
        dcb.fAbortOnError = FALSE;
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
        dcb.fRtsControl = state.rtsEnable ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
        dcb.EvtChar = state.eventChar;
        if (!SetCommState(m_handle, &dcb)) return Fail(GetLastError());
        DCB actual{};
        actual.DCBlength = sizeof actual;
        if (!GetCommState(m_handle, &actual)) return Fail(GetLastError());
        if (actual.BaudRate != dcb.BaudRate || actual.ByteSize != dcb.ByteSize ||
            actual.Parity != dcb.Parity || actual.StopBits != dcb.StopBits)
            return FailLine(LineErrorCode::InvalidArgument);
        return true;
    }

    bool Purge() override
    {
        return PurgeQueues(PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
    }
    bool PurgeReceived() override { return PurgeQueues(PURGE_RXABORT | PURGE_RXCLEAR); }

    bool BytesWaiting(int& count) override
    {
        count = static_cast<int>(Buffered());
        if (m_gone || count > 0) return true;
        DWORD queued = 0;
        if (!DriverQueue(queued)) return false;
        count = static_cast<int>(queued);
        return true;
    }

    bool ReadBytes(uint8_t* bytes, size_t capacity, size_t& count, MonotonicTime& arrival) override
    {
        count = 0;
        if (capacity == 0) return true;
        if (m_held.Size() == 0) {
            if (m_gone) return FailLine(LineErrorCode::DeviceGone);
            if (!ReadBlocking()) return false;
        }
        count = m_held.Take(bytes, capacity, arrival);
        return true;
    }

    bool Write(const uint8_t* bytes, size_t count, const LineEvent* abandon) override
    {
        if (m_gone) return FailLine(LineErrorCode::DeviceGone);
        m_write.Restart();
        DWORD written = 0;
        if (!WriteFile(m_handle, bytes, static_cast<DWORD>(count), &written, &m_write.record)) {
            const DWORD error = GetLastError();
            if (error != ERROR_IO_PENDING) return FailWrite(error);
            HANDLE handles[2] = {m_write.record.hEvent,
                                 abandon ? reinterpret_cast<HANDLE>(abandon->NativeHandle()) : nullptr};
            const DWORD which = WaitForMultipleObjects(abandon ? 2 : 1, handles, FALSE, INFINITE);
            if (which == WAIT_OBJECT_0 + 1) {
                CancelIoEx(m_handle, &m_write.record);
                GetOverlappedResult(m_handle, &m_write.record, &written, TRUE);
                LineError e;
                e.text = LineErrorText(LineErrorCode::TimedOut);
                e.abandoned = true;
                SetLastLineError(std::move(e));
                return false;
            }
            if (!GetOverlappedResult(m_handle, &m_write.record, &written, TRUE))
                return FailWrite(GetLastError());
        }
        // The write time-outs ended it before every byte went out.
        if (written < count) return FailLine(LineErrorCode::TimedOut);
        return true;
    }

    bool ArmEventWait() override
    {
        if (m_gone) return FailLine(LineErrorCode::DeviceGone);
        return true;
    }

    int Wait(LineEvent& stop, LineEvent& writeRequest) override
    {
        for (;;) {
            if (stop.IsSet()) return kStop;
            if (Buffered() > 0) return kReceived;
            if (m_untold) {
                m_untold = false;
                return kReceived;
            }
            if (writeRequest.IsSet()) return kWriteRequested;
            if (!m_gone) StartWakeRead();
            if (Buffered() > 0 || m_untold) continue;
            HANDLE handles[3] = {reinterpret_cast<HANDLE>(stop.NativeHandle()),
                                 reinterpret_cast<HANDLE>(writeRequest.NativeHandle()), m_read.record.hEvent};
            // A read that ended at once without a byte is armed again, the
            // first time at once (a purge ends one so), then after a pause.
            if (!m_gone && !m_readPending) {
                const DWORD pause = NextReadPause();
                if (pause == 0) continue;
                const DWORD which = WaitForMultipleObjects(2, handles, FALSE, pause);
                if (which == WAIT_FAILED) return stop.IsSet() ? kStop : kWriteRequested;
                continue;
            }
            const DWORD which = WaitForMultipleObjects(m_readPending ? 3 : 2, handles, FALSE, INFINITE);
            if (which == WAIT_OBJECT_0 + 2) FinishWakeRead();
            if (which == WAIT_FAILED) return stop.IsSet() ? kStop : kWriteRequested;
        }
    }

    bool Gone() const override { return m_gone; }

  private:
    size_t Buffered() const { return m_held.Size(); }

    bool FailTransfer(DWORD error)
    {
        if (IsGoneError(error)) MarkGone();
        return Fail(error, m_gone);
    }

    // A write is aborted by nothing of the line's own (purges run between
    // writes, fAbortOnError is off): a driver that aborts one has lost its device.
    bool FailWrite(DWORD error)
    {
        if (error == ERROR_OPERATION_ABORTED) MarkGone();
        return FailTransfer(error);
    }

    // The pause before arming again a read that ended at once without a
    // byte; its error state is cleared first, and a port that cannot say
    // its state is gone.
    DWORD NextReadPause()
    {
        DWORD queued = 0;
        if (!DriverQueue(queued)) return 0;
        const DWORD pause = m_readPauseMs;
        m_readPauseMs = pause == 0 ? 1 : std::min<DWORD>(pause * 2, kLongestReadPauseMs);
        return queued > 0 ? 0 : pause;
    }

    void MarkGone()
    {
        if (m_gone) return;
        m_gone = true;
        m_untold = true;
    }

    bool DriverQueue(DWORD& queued)
    {
        DWORD errors = 0;
        COMSTAT stat{};
        // A port that can no longer say its state has no device behind it.
        if (!ClearCommError(m_handle, &errors, &stat)) {
            const DWORD error = GetLastError();
            MarkGone();
            return Fail(error, true);
        }
        queued = stat.cbInQue;
        return true;
    }

    // Keeps one one-byte read pending as the wake-up for received bytes.
    void StartWakeRead()
    {
        if (m_readPending) return;
        m_read.Restart();
        DWORD got = 0;
        if (ReadFile(m_handle, &m_wakeByte, 1, &got, &m_read.record)) {
            TakeWakeByte(got);
            return;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_IO_PENDING) {
            m_readPending = true;
            m_readPauseMs = 0;
        } else if (!IsEndOfWait(error)) {
            MarkGone();
        }
    }

    void FinishWakeRead()
    {
        m_readPending = false;
        DWORD got = 0;
        if (GetOverlappedResult(m_handle, &m_read.record, &got, FALSE)) {
            TakeWakeByte(got);
            return;
        }
        const DWORD error = GetLastError();
        if (!IsEndOfWait(error)) MarkGone();
    }

    // A read that ended with its byte: that byte and whatever else waits.
    void TakeWakeByte(DWORD got)
    {
        if (got == 0) return; // the read time-outs ended it empty: arm again
        m_readPauseMs = 0;
        m_held.Append(&m_wakeByte, 1);
        ReadQueued();
    }

    // Reads what the driver holds now; it is there, so the read ends at once.
    void ReadQueued()
    {
        DWORD queued = 0;
        if (!DriverQueue(queued) || queued == 0) return;
        if (m_chunk.size() < queued) m_chunk.resize(queued);
        m_bulk.Restart();
        DWORD got = 0;
        if (!ReadFile(m_handle, m_chunk.data(), queued, &got, &m_bulk.record)) {
            if (GetLastError() != ERROR_IO_PENDING ||
                !GetOverlappedResult(m_handle, &m_bulk.record, &got, TRUE)) {
                if (IsGoneError(GetLastError())) MarkGone();
                return;
            }
        }
        m_held.Append(m_chunk.data(), got);
    }

    // One byte or more, waiting up to the read time-outs for the first.
    bool ReadBlocking()
    {
        if (m_readPending) {
            DWORD got = 0;
            m_readPending = false;
            if (!GetOverlappedResult(m_handle, &m_read.record, &got, TRUE))
                return FailTransfer(GetLastError());
            TakeWakeByte(got);
        } else {
            Overlapped once;
            uint8_t byte = 0;
            DWORD got = 0;
            if (!ReadFile(m_handle, &byte, 1, &got, &once.record)) {
                if (GetLastError() != ERROR_IO_PENDING) return FailTransfer(GetLastError());
                if (!GetOverlappedResult(m_handle, &once.record, &got, TRUE))
                    return FailTransfer(GetLastError());
            }
            if (got == 1) {
                m_held.Append(&byte, 1);
                ReadQueued();
            }
        }
        if (Buffered() == 0) return FailLine(LineErrorCode::TimedOut);
        return true;
    }

    void CancelRead()
    {
        if (!m_readPending) return;
        CancelIoEx(m_handle, &m_read.record);
        DWORD got = 0;
        GetOverlappedResult(m_handle, &m_read.record, &got, TRUE);
        m_readPending = false;
    }

    bool PurgeQueues(DWORD flags)
    {
        // A wake-up read that already holds a byte received before the purge
        // is discarded with the rest.
        CancelRead();
        m_held.Clear();
        if (m_gone) return true;
        if (!PurgeComm(m_handle, flags)) return FailTransfer(GetLastError());
        return true;
    }

    HANDLE m_handle;
    uint32_t m_mask = 0;
    LineTimeouts m_timeouts;
    HeldBytes m_held;
    Overlapped m_read;
    Overlapped m_write;
    // The bulk read of what the driver holds, and where it goes first.
    Overlapped m_bulk;
    std::vector<uint8_t> m_chunk;
    uint8_t m_wakeByte = 0;
    bool m_readPending = false;
    DWORD m_readPauseMs = 0; // before arming again a read that ended at once
    std::atomic<bool> m_gone{false};
    bool m_untold = false; // Wait has not yet woken for the device being lost
};

// Past this the caller is shown that it waits for the open.
constexpr DWORD kShowWaitAfterMs = 150;

// The device opened on a thread of its own: some drivers (a Bluetooth port
// finding its peer) take seconds to answer. The caller waits for it, so the
// open's steps keep their order, while its windows paint and what other
// threads send is served; past a moment the wait cursor shows.
HANDLE CreateDevice(const std::wstring& path, DWORD& error)
{
    HANDLE handle = INVALID_HANDLE_VALUE;
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (done == nullptr) return INVALID_HANDLE_VALUE;
    std::thread opener([&] {
        // No sharing: the port is the program's alone while it is open.
        handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OVERLAPPED, nullptr);
        error = handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        SetEvent(done);
    });
    std::unique_ptr<ShownWait> shown;
    const DWORD start = GetTickCount();
    while (WaitForSingleObject(done, 0) != WAIT_OBJECT_0) {
        if (!shown && GetTickCount() - start >= kShowWaitAfterMs) shown = std::make_unique<ShownWait>();
        ServeAllButInput();
        MsgWaitForMultipleObjectsEx(1, &done, 50, QS_ALLINPUT, 0);
    }
    opener.join();
    CloseHandle(done);
    return handle;
}

} // namespace

std::unique_ptr<SerialLine> OpenSerialDevice(const std::string& devicePath)
{
    if (devicePath.empty()) return nullptr;
    DWORD error = 0;
    HANDLE handle = CreateDevice(PathFromUtf8(devicePath), error);
    if (handle == INVALID_HANDLE_VALUE) {
        Fail(error);
        // Windows refuses a second open of a port: another program has it.
        if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
            LineError held = LastLineError();
            held.gone = false;
            held.heldElsewhere = true;
            SetLastLineError(std::move(held));
        }
        return nullptr;
    }
    // Only a comm device is a port: a file or pipe answers no comm call.
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(handle, &dcb)) {
        Fail(GetLastError());
        CloseHandle(handle);
        return nullptr;
    }
    SetupComm(handle, kQueueSize, kQueueSize);
    return std::make_unique<Win32SerialLine>(handle);
}

// Windows has no serial console of its own to keep out.
std::unique_ptr<SerialLine> OpenSerialDevice(const std::string& devicePath, const PortNamespaceRoots&)
{
    return OpenSerialDevice(devicePath);
}
