// CComPort: one serial port with its monitor thread.
//
// Placeholder of the public interface the dialog uses; the serial engine
// fills in the members and the monitor thread.
#pragma once

#include "platform/window.h"

#include <atomic>
#include <cstdint>

class CComPort {
public:
    CComPort() = default;
    virtual ~CComPort() = default;

    // 1 when the port was opened (also when configuring it failed and was
    // reported), 0 when opening it failed.
    int OpenPort(WindowHost* pOwner, int nPortNumber, int nBaud, char cParity, int nDataBits,
                 int nStopBits, uint32_t dwEventMask, int nWriteBufSize);
    int StartMonitor();
    void RequestClose();
    void WriteBytes(const uint8_t* bytes, int count);
    void WriteText(const char* text);

    // The owner's test for an open port: m_hPort is not null.
    bool HasPort() const { return m_hPort.load() != nullptr; }

    std::atomic<void*> m_hPort{nullptr};
};
