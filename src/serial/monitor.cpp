// CComPort's monitor thread and the write requests it serves.
#include "serial/com_port.h"

#include "platform/text.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>
#include <utility>

namespace
{

constexpr unsigned kMonitorExitCode = 100;
// The most bytes one hand-over carries: what one bulk read of the line gets.
constexpr size_t kBatchBytes = 4096;
// Batches handed over and not yet handled, at most, besides the one being
// handled: while the owner is busy the thread reads on (and stamps what it
// reads as it comes) for as long as that lasts at a serial line's speed.
constexpr size_t kBatchesAhead = 16;
// While bytes keep coming, the next hand-over waits until this long after the
// last byte handed over arrived (at the line's next look, up to 10 ms later):
// a steady stream then wakes the GUI thread a few dozen times a second, not
// once for every chunk the driver passes on. The line still stamps what it
// reads with when it came, and the dialog judges a pause by those stamps, so
// holding moves no frame's end. It must stay well under the 50 ms that end a
// frame: the bytes must reach the dialog before its timer for the frame's end
// is due, busy as the GUI thread may be. The first byte after a quiet spell
// goes at once, and so does what came before a pause. A wake-up that brings
// more than a trickle is not held: a flood is read as fast as it comes, in
// full batches.
constexpr auto kStreamHandOver = std::chrono::milliseconds(25);
constexpr size_t kTrickleBytes = 512;

// What a wake-up by the line does for each bit of the event mask, in this order.
struct MaskAction {
    uint32_t bit;
    unsigned message; // 0: read the waiting bytes
};
constexpr MaskAction kMaskActions[] = {
    {EV_RXCHAR, 0},        {EV_CTS, WM_USER + 2},  {EV_BREAK, WM_USER + 1},
    {EV_ERR, WM_USER + 4}, {EV_RING, WM_USER + 5}, {EV_RXFLAG, WM_USER + 8},
};

} // namespace

int CComPort::StartMonitor()
{
    // One monitor per port; a second would race the first for every byte.
    if (!m_hStopEvent || m_bMonitorRunning.load()) return 0;
    if (m_pMonitor.joinable()) m_pMonitor.join();
    // Counts as running from here, before the thread has run a single step.
    m_bMonitorRunning.store(1);
    try {
        m_pMonitor = std::thread([this] { MonitorProc(this); });
    } catch (const std::system_error&) {
        m_bMonitorRunning.store(0);
        return 0;
    }
    return 1;
}

unsigned CComPort::MonitorProc(CComPort* port)
{
    port->m_bMonitorRunning.store(1);
    if (SerialLine* line = port->m_hPort.load()) {
        std::lock_guard<std::mutex> guard(port->m_lock);
        line->Purge();
    }
    LineEvent& stop = *port->m_hWaitSet[0];
    LineEvent& writeRequest = *port->m_hWaitSet[2];
    while (true) {
        SerialLine* line = port->m_hPort.load();
        int index = -1;
        if (line) {
            if (!line->ArmEventWait()) {
                const LineError& error = LastLineError();
                if (error.badHandle && !error.gone) {
                    if (port->m_pNotifyWnd)
                        port->m_pNotifyWnd->MessageBox(Ui("Error:配置WaitCommEvent有误,请重新打开"));
                } else {
                    port->ReportLineFailure("WaitCommEvent()");
                }
            }
            index = line->Wait(stop, writeRequest);
        } else {
            LineEvent* events[2] = {&stop, &writeRequest};
            int which = WaitForLineEvents(events, 2, -1);
            index = which == 1 ? SerialLine::kWriteRequested : which;
        }

        if (index == SerialLine::kStop) {
            // The bytes already read are handled first.
            port->FlushToOwner();
            port->CloseLine();
            port->m_nMonitorExitCode.store(static_cast<int>(kMonitorExitCode));
            WindowHost* owner = port->m_pNotifyWnd;
            // The last touch of the object: the dialog's thread may destroy it
            // now. The owner outlives it, and joins this thread before then.
            port->m_bMonitorRunning.store(0);
            if (owner) owner->WakeWaiter();
            return kMonitorExitCode;
        }
        if (index == SerialLine::kReceived) {
            uint32_t mask = line->EventMask();
            size_t received = 0;
            for (const MaskAction& action : kMaskActions) {
                if (!(mask & action.bit)) continue;
                if (action.message == 0)
                    received += ReceiveQueued(port);
                else
                    port->QueueForOwner(action.message, 0, MonotonicClockNow());
            }
            // A trickle is handed over without waiting for it to be handled:
            // meanwhile the thread goes back to the line, so what comes next
            // is read, and stamped, as it arrives. During a flood it waits,
            // so the next wake-up finds a full batch, not a few bytes.
            if (received < kTrickleBytes) {
                port->HandOverToOwner();
                if (received > 0) line->HoldInput(port->m_lastArrival + kStreamHandOver);
            } else {
                port->FlushToOwner();
            }
        } else if (index == SerialLine::kWriteRequested) {
            // What was read before the request is handled before the write.
            port->FlushToOwner();
            WritePending(port);
        }
    }
}

// Reads what is waiting in batches of up to kBatchBytes; a full batch goes to
// the owner once more bytes are known to wait; the last stays queued, so the
// messages of the rest of the wake-up travel with it. Each byte keeps the
// arrival of the read that got it.
size_t CComPort::ReceiveQueued(CComPort* port)
{
    SerialLine* line = port->m_hPort.load();
    size_t received = 0;
    int waiting = 0;
    {
        std::lock_guard<std::mutex> guard(port->m_lock);
        if (!line->BytesWaiting(waiting)) waiting = 0;
    }
    uint8_t batch[kBatchBytes];
    while (waiting > 0) {
        if (port->m_outbox.size() >= kBatchBytes) port->HandOverToOwner();
        const size_t room = kBatchBytes - port->m_outbox.size();
        size_t count = 0;
        MonotonicTime arrival;
        bool read;
        {
            std::lock_guard<std::mutex> guard(port->m_lock);
            read = line->ReadBytes(batch, std::min(room, static_cast<size_t>(waiting)), count, arrival);
        }
        // A failed read delivers nothing and ends this round; the line wakes
        // the thread again if bytes are still there.
        if (!read) {
            port->ReportLineFailure("ReadFile()");
            return received;
        }
        received += count;
        if (count > 0) port->m_lastArrival = arrival;
        const bool keptWaiting = std::exchange(port->m_bKeptWaiting, false);
        for (size_t i = 0; i < count; ++i)
            port->m_outbox.push_back({WM_USER + 7, batch[i], arrival, keptWaiting});
        std::lock_guard<std::mutex> guard(port->m_lock);
        if (!line->BytesWaiting(waiting)) waiting = 0;
    }
    return received;
}

void CComPort::WritePending(CComPort* port)
{
    size_t count;
    {
        // Take the request out of the slot: later requests fill the slot
        // again and never touch the bytes being written.
        std::lock_guard<std::mutex> slot(port->m_slotLock);
        port->m_hWriteEvent->Reset();
        count = static_cast<size_t>(port->m_nWriteLen);
        if (count > port->m_nWireBufCapacity) {
            port->m_pWireBuf.reset(new uint8_t[count]);
            port->m_nWireBufCapacity = count;
        }
        if (count > 0) std::memcpy(port->m_pWireBuf.get(), port->m_pWriteBuf.get(), count);
    }
    bool written;
    {
        std::lock_guard<std::mutex> guard(port->m_lock);
        SerialLine* line = port->m_hPort.load();
        if (!line) return;
        // Bytes received but not yet read are discarded before every write.
        // The output stays: the previous request may still be on its way.
        line->PurgeReceived();
        written = line->Write(port->m_pWireBuf.get(), count, port->m_hStopEvent.get());
    }
    if (!written && !LastLineError().abandoned) port->ReportLineFailure("WriteFile()");
}

void CComPort::WriteBytes(const uint8_t* bytes, int count)
{
    FillWriteSlot(bytes, count > 0 ? static_cast<size_t>(count) : 0);
}

void CComPort::WriteText(const char* text)
{
    FillWriteSlot(reinterpret_cast<const uint8_t*>(text), text ? std::strlen(text) : 0);
}

// A request longer than the buffer grows it: the terminal sends what the user
// typed, whole.
void CComPort::FillWriteSlot(const uint8_t* bytes, size_t count)
{
    if (!m_hWriteEvent) return;
    std::lock_guard<std::mutex> slot(m_slotLock);
    // One more byte keeps room for the terminating zero of a text request.
    if (count + 1 > m_nWriteBufCapacity) {
        m_pWriteBuf.reset(new uint8_t[count + 1]);
        m_nWriteBufCapacity = count + 1;
    }
    if (count > 0) std::memcpy(m_pWriteBuf.get(), bytes, count);
    m_pWriteBuf[count] = 0;
    m_nWriteLen = static_cast<int>(count);
    m_hWriteEvent->Set();
}

void CComPort::QueueForOwner(unsigned message, uintptr_t wParam, MonotonicTime arrival)
{
    m_outbox.push_back({message, wParam, arrival});
}

// While the thread waits for the owner it reads nothing: bytes that came
// meanwhile are read late, and the next read says they kept waiting.
void CComPort::NoteKeptWaiting()
{
    SerialLine* line = m_hPort.load();
    if (!line) return;
    int waiting = 0;
    std::lock_guard<std::mutex> guard(m_lock);
    m_bKeptWaiting = line->BytesWaiting(waiting) && waiting > 0;
}

void CComPort::HandOverToOwner()
{
    if (m_outbox.empty()) return;
    if (!m_pNotifyWnd) return m_outbox.clear();
    m_handedOver.push_back(std::move(m_outbox));
    m_outbox.clear();
    if (!m_spareOutboxes.empty()) {
        m_outbox = std::move(m_spareOutboxes.back());
        m_spareOutboxes.pop_back();
    }
    const std::vector<SentMessage>& batch = m_handedOver.back();
    m_pNotifyWnd->HandOverMessages(batch.data(), batch.size(), m_nPortNumber);
    NoteKeptWaiting(); // a host may handle the batch before it returns
    while (m_handedOver.size() > kBatchesAhead)
        WaitOldestHandled();
}

void CComPort::FlushToOwner()
{
    HandOverToOwner();
    while (!m_handedOver.empty())
        WaitOldestHandled();
}

void CComPort::WaitOldestHandled()
{
    m_pNotifyWnd->WaitHandled();
    NoteKeptWaiting();
    m_spareOutboxes.push_back(std::move(m_handedOver.front()));
    m_spareOutboxes.back().clear();
    m_handedOver.pop_front();
}
