// CComPort: one serial port with its monitor thread.
//
// The dialog's thread opens, configures and closes; the monitor thread does
// every transfer, hands the received bytes to the owner as WM_USER+7, one
// message per byte, all bytes of one read in one synchronous hand-over, and
// performs the writes the dialog requests. The two meet in the events, the
// write slot and m_lock, and never wait for each other: the dialog's waits
// for the thread (WindowHost::WaitUntil) keep serving its deliveries and boxes.
#pragma once

#include "platform/serial_line.h"
#include "platform/window.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Posted to the owner once the device has disappeared (unplugged, the other
// side closed): the owner closes the port through its own close path.
constexpr unsigned WM_DEVICE_GONE = WM_USER + 9;

class CComPort
{
  public:
    using LineOpener = std::function<std::unique_ptr<SerialLine>(int portNumber)>;

    CComPort();
    virtual ~CComPort();
    CComPort(const CComPort&) = delete;
    CComPort& operator=(const CComPort&) = delete;

    // 1 when the port was opened (also when configuring it failed and was
    // reported), 0 when opening it failed.
    int OpenPort(WindowHost* pOwner, int nPortNumber, int nBaud, char cParity, int nDataBits, int nStopBits,
                 uint32_t dwEventMask, int nWriteBufSize);
    void RequestClose();
    void ReportError(const char* operation);

    int StartMonitor();
    void WriteBytes(const uint8_t* bytes, int count);
    void WriteText(const char* text);

    // How OpenPort reaches the device of COMn; nullptr means it cannot be
    // opened. The default resolves COMn in the port namespace.
    void SetLineOpener(LineOpener opener);
    // The device node every later OpenPort must reach (RequiredDevice around
    // the opener); not present: any. The node the line opened last is on.
    void RequireDevice(const DeviceNode& node) { m_requiredDevice = node; }
    DeviceNode OpenedDevice() const { return m_openedDevice; }

    // The owner's test for an open port: m_hPort is not null.
    bool HasPort() const { return m_hPort.load() != nullptr; }
    bool MonitorRunning() const { return m_bMonitorRunning.load() != 0; }
    // The device of the port opened last has disappeared.
    bool DeviceGone() const { return m_bDeviceGone.load(); }
    // Exit code of the monitor thread that ended last (100), 0 before.
    int MonitorExitCode() const { return m_nMonitorExitCode.load(); }

    // ---- members ----
    int m_nWriteLen = 1;
    std::atomic<SerialLine*> m_hPort{nullptr};
    std::thread m_pMonitor;
    std::mutex m_lock;
    std::atomic<int> m_bMonitorRunning{0};
    std::unique_ptr<LineEvent> m_hWriteEvent;
    std::unique_ptr<LineEvent> m_hStopEvent;
    // [0] stop, [1] the line's own receive readiness (inside SerialLine::Wait), [2] write.
    std::array<LineEvent*, 3> m_hWaitSet{};
    LineTimeouts m_timeouts;
    LineState m_commState;
    WindowHost* m_pNotifyWnd = nullptr;
    int m_nPortNumber = 0;
    std::unique_ptr<uint8_t[]> m_pWriteBuf;
    uint32_t m_dwEventMask = 0;
    int m_nWriteBufSize = 0;

  private:
    static unsigned MonitorProc(CComPort* port);
    // Returns how many bytes it read.
    static size_t ReceiveQueued(CComPort* port);
    static void WritePending(CComPort* port);

    // Reports a failed line call: a disappeared device once per open, any
    // other failure each time. The monitor thread also tells the owner that
    // the device is gone (the dialog's thread, configuring, leaves that to
    // the thread it starts next, so no handler runs inside OpenPort).
    void ReportLineFailure(const char* operation, bool fromMonitor = true);
    // The name of the configuration step that failed, nullptr when none did.
    const char* ConfigurePort(SerialLine& line, const char* settings);
    void FillWriteSlot(const uint8_t* bytes, size_t count);
    void WaitForMonitorEnd();
    void CloseLine();
    // What one wake-up of the monitor thread has for the owner: queued
    // messages, handed over a batch at a time; a flush hands over what is
    // queued and waits until the owner has handled it all. While the owner
    // handles a batch, the thread reads on (kBatchesAhead). Each received byte goes
    // with its arrival stamp (SentMessage::arrival), for any owner that
    // times what it receives.
    void QueueForOwner(unsigned message, uintptr_t wParam, MonotonicTime arrival);
    void HandOverToOwner();
    void FlushToOwner();
    void WaitOldestHandled();
    void NoteKeptWaiting();

    LineOpener m_opener;
    DeviceNode m_requiredDevice;
    DeviceNode m_openedDevice;
    std::atomic<int> m_nMonitorExitCode{0};
    bool m_bGoneReported = false; // the thread that uses the line
    bool m_bGonePosted = false;   // monitor thread
    std::atomic<bool> m_bDeviceGone{false};
    // Monitor thread only: the batch being queued, and those with the owner
    // (oldest first; a deque keeps each where it is while the owner reads it).
    std::vector<SentMessage> m_outbox;
    std::deque<std::vector<SentMessage>> m_handedOver;
    std::vector<std::vector<SentMessage>> m_spareOutboxes;
    MonotonicTime m_lastArrival{}; // of the last byte read
    bool m_bKeptWaiting = false;   // bytes came while the thread waited for the owner
    // The write slot: the request buffer is filled by the dialog's thread and
    // copied out by the monitor thread under m_slotLock, so a request arriving
    // during a write waits for the next write and never changes this one.
    std::mutex m_slotLock;
    size_t m_nWriteBufCapacity = 0;        // grows for a request longer than the buffer
    std::unique_ptr<uint8_t[]> m_pWireBuf; // monitor thread: the bytes being written
    size_t m_nWireBufCapacity = 0;
};
