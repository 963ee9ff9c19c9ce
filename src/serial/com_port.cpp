// CComPort: construction, opening and closing, the error report.
#include "serial/com_port.h"

#include "platform/port_names.h"
#include "platform/text.h"

#include <chrono>
#include <cstring>

CComPort::CComPort()
    : m_opener([](int portNumber) { return OpenSerialDevice(DevicePathForPort(portNumber)); })
{
}

CComPort::~CComPort()
{
    if (m_hStopEvent) {
        // At least one signal, also when no thread was ever started.
        m_hStopEvent->Set();
        WaitForMonitorEnd();
    }
    std::lock_guard<std::mutex> guard(m_lock);
    CloseLine();
}

void CComPort::SetLineOpener(LineOpener opener)
{
    m_opener = std::move(opener);
}

int CComPort::OpenPort(WindowHost* pOwner, int nPortNumber, int nBaud, char cParity, int nDataBits,
                       int nStopBits, uint32_t dwEventMask, int nWriteBufSize)
{
    if (m_pNotifyWnd == nullptr) m_pNotifyWnd = pOwner; // whom a running thread delivers to
    WaitForMonitorEnd();

    if (m_hWriteEvent)
        m_hWriteEvent->Reset();
    else
        m_hWriteEvent = std::make_unique<LineEvent>();
    if (m_hStopEvent)
        m_hStopEvent->Reset();
    else
        m_hStopEvent = std::make_unique<LineEvent>();
    m_hWaitSet = {m_hStopEvent.get(), nullptr, m_hWriteEvent.get()};

    m_pNotifyWnd = pOwner;
    {
        std::lock_guard<std::mutex> slot(m_slotLock);
        m_nWriteBufCapacity = nWriteBufSize > 0 ? static_cast<size_t>(nWriteBufSize) : 0;
        m_pWriteBuf.reset(new uint8_t[m_nWriteBufCapacity]);
        m_nWriteLen = 0;
    }
    m_nPortNumber = nPortNumber;
    m_nWriteBufSize = nWriteBufSize;
    m_dwEventMask = dwEventMask;
    m_bGoneReported = false;
    m_bGonePosted = false;
    m_bDeviceGone.store(false);

    const char* failed = nullptr;
    LineError failure;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        CloseLine();
        // Composed to their full length: large values never overrun anything.
        Text settings = FormatText("baud=%d parity=%c data=%d stop=%d", nBaud, cParity, nDataBits, nStopBits);
        // What the opener leaves here tells the owner why a port could not be opened.
        SetLastLineError(LineError());
        std::unique_ptr<SerialLine> line;
        {
            const RequiredDevice required(m_requiredDevice);
            line = m_opener ? m_opener(nPortNumber) : nullptr;
        }
        if (!line) return 0;
        m_openedDevice = line->Node();
        SerialLine* port = line.release();
        m_hPort.store(port);
        failed = ConfigurePort(*port, settings.c_str());
        if (failed) failure = LastLineError();
        port->Purge();
    }
    // The box comes after the lock is left: whatever runs under the box (a
    // timer that reopens the port) finds the lock free.
    if (failed) {
        SetLastLineError(std::move(failure));
        ReportLineFailure(failed, false);
    }
    return 1;
}

// The configuration chain: the first step that fails ends it.
const char* CComPort::ConfigurePort(SerialLine& line, const char* settings)
{
    m_timeouts = LineTimeouts{1000, 1000, 1000, 1000, 1000};
    if (!line.SetTimeouts(m_timeouts)) return "SetCommTimeouts()";
    if (!line.SetEventMask(m_dwEventMask)) return "SetCommMask()";
    if (!line.GetState(m_commState)) return "GetCommState()";
    m_commState.eventChar = 'q';
    m_commState.rtsEnable = true;
    if (!BuildLineState(settings, m_commState)) return "BuildCommDCB()";
    if (!line.SetState(m_commState)) return "SetCommState()";
    return nullptr;
}

void CComPort::RequestClose()
{
    if (m_hStopEvent) m_hStopEvent->Set();
}

void CComPort::ReportError(const char* operation)
{
    // Composed to its full length, however long the system text is.
    Text text = FormatText("WARNING:  %s Failed with the following error: \n%s\nPort: %d\n", operation,
                           LastLineError().text.c_str(), m_nPortNumber);
    if (m_pNotifyWnd) m_pNotifyWnd->ErrorBox(text, Text("Application Error"));
}

void CComPort::ReportLineFailure(const char* operation, bool fromMonitor)
{
    if (LastLineError().gone) {
        m_bDeviceGone.store(true);
        // The owner closes the port at once, so nothing more is counted as
        // sent to a device that is not there; the box tells the user why.
        if (fromMonitor && !m_bGonePosted && m_pNotifyWnd) {
            m_bGonePosted = true;
            m_pNotifyWnd->PostMessage(WM_DEVICE_GONE, 0, m_nPortNumber);
        }
        if (m_bGoneReported) return;
        m_bGoneReported = true;
    }
    ReportError(operation);
}

// Stops the monitor thread and waits for its end. The wait serves the
// thread's deliveries and boxes meanwhile: it may be waiting for this very
// thread (see the host for why this wait always ends).
void CComPort::WaitForMonitorEnd()
{
    if (m_bMonitorRunning.load()) {
        m_hStopEvent->Set();
        // With nobody to deliver to, the thread never waits for this one: the join does.
        if (m_pNotifyWnd) m_pNotifyWnd->WaitUntil([this] { return m_bMonitorRunning.load() == 0; });
    }
    if (m_pMonitor.joinable()) m_pMonitor.join();
}

void CComPort::CloseLine()
{
    delete m_hPort.exchange(nullptr);
}
