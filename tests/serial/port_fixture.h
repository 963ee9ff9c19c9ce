// CComPort on COM3 = the slave side of a pseudo-terminal, owned by a
// RecordingHost whose GUI thread is the test's thread.
#pragma once

#include "platform/posix/serial_line_posix.h"
#include "pty.h"
#include "recording_host.h"
#include "serial/com_port.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

constexpr int kPort = 3;
constexpr uint32_t kDialogMask = EV_RXCHAR | EV_RXFLAG;

inline std::string ErrorReport(const std::string& operation, const std::string& systemText, int port = kPort)
{
    return "WARNING:  " + operation + " Failed with the following error: \n" + systemText +
           "\nPort: " + std::to_string(port) + "\n";
}

inline std::vector<uint8_t> Bytes(const std::string& s)
{
    return {s.begin(), s.end()};
}

class PortOnPty : public ::testing::Test
{
  protected:
    RecordingHost host;
    std::unique_ptr<Pty> pty = std::make_unique<Pty>();
    PosixSerialCalls calls = SystemSerialCalls();
    std::atomic<int> deviceFd{-1};
    std::atomic<int> flushes{0}; // tcflush calls on the device
    std::unique_ptr<CComPort> port = std::make_unique<CComPort>();

    void SetUp() override
    {
        ASSERT_TRUE(pty->Ok());
        port->SetLineOpener([this](int n) { return OpenLine(n); });
    }
    void TearDown() override { port.reset(); }

    // The opener of the tests: COM3 only, through the (possibly faulty) calls.
    std::unique_ptr<SerialLine> OpenLine(int n)
    {
        if (n != kPort) return nullptr;
        PosixSerialCalls c = calls;
        auto realOpen = c.open;
        c.open = [this, realOpen](const char* path, int flags) {
            int fd = realOpen(path, flags);
            deviceFd.store(fd);
            return fd;
        };
        auto realFlush = c.tcflush;
        c.tcflush = [this, realFlush](int fd, int queue) {
            // Counted once done: a byte the test sends after seeing the
            // count must not be caught by this flush.
            const int rc = realFlush(fd, queue);
            ++flushes;
            return rc;
        };
        return OpenPosixSerialLine(pty->Name(), c);
    }

    int Open(int baud = 9600, char parity = 'N', uint32_t mask = kDialogMask)
    {
        return port->OpenPort(&host, kPort, baud, parity, 8, 1, mask, 2048);
    }
    void OpenAndStart(int baud = 9600)
    {
        ASSERT_EQ(Open(baud), 1);
        int before = flushes;
        ASSERT_EQ(port->StartMonitor(), 1);
        // The thread empties the line as it starts: what the device sends
        // counts from then on.
        for (int i = 0; i < 5000 && flushes == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GT(flushes, before);
    }
    bool ServeUntilReceived(size_t count)
    {
        return host.ServeUntil([&] { return host.ReceivedBytes().size() >= count; });
    }
    bool ServeUntilMonitorEnds()
    {
        return host.ServeUntil([&] { return !port->MonitorRunning(); });
    }
    // What the device receives, while the GUI goes on serving deliveries:
    // until count bytes came or timeoutMs passed.
    std::vector<uint8_t> PeerReceive(size_t count, int timeoutMs = 5000)
    {
        std::vector<uint8_t> got;
        host.ServeUntil(
            [&] {
                auto more = pty->TakeAvailable();
                got.insert(got.end(), more.begin(), more.end());
                return got.size() >= count;
            },
            timeoutMs);
        return got;
    }
    // Everything the device receives within ms.
    std::vector<uint8_t> PeerReceiveFor(int ms) { return PeerReceive(SIZE_MAX, ms); }

    // Waits, without serving, until the monitor thread sits in a delivery.
    bool WaitForPendingDelivery()
    {
        for (int i = 0; i < 5000 && !host.Pending(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return host.Pending();
    }
};
