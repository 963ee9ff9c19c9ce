// The Win32 comm line against a real device: under Wine, a Linux
// pseudo-terminal mapped as a COM port with the radio simulator behind it
// (tests/win32/run-under-wine sets this up and names the port in
// K360_TEST_PORT). Without a port the tests are skipped.
#include "platform/serial_line.h"
#include "radio/frames.h"
#include "platform/hex_codec.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace
{

std::string TestPort()
{
    const char* port = std::getenv("K360_TEST_PORT");
    return port != nullptr ? port : "";
}

std::vector<uint8_t> Bytes(std::string_view hex)
{
    std::vector<uint8_t> out(64);
    out.resize(static_cast<size_t>(HexTextToBytes(Text(hex), out.data(), static_cast<int>(out.size()))));
    return out;
}

class Win32Line : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (TestPort().empty()) GTEST_SKIP() << "no K360_TEST_PORT: run under tests/win32/run-under-wine";
        m_line = OpenSerialDevice(TestPort());
        ASSERT_NE(m_line, nullptr) << LastLineError().text;
    }

    void Configure(const char* settings)
    {
        ASSERT_TRUE(m_line->SetTimeouts({1000, 1000, 1000, 1000, 1000})) << LastLineError().text;
        ASSERT_TRUE(m_line->SetEventMask(EV_RXCHAR | EV_RXFLAG)) << LastLineError().text;
        LineState state;
        ASSERT_TRUE(m_line->GetState(state)) << LastLineError().text;
        ASSERT_TRUE(BuildLineState(settings, state));
        ASSERT_TRUE(m_line->SetState(state)) << LastLineError().text;
    }

    // Waits for received bytes as the monitor thread does and reads them all,
    // until count bytes came or the line has been quiet for a second.
    std::vector<uint8_t> Receive(size_t count)
    {
        std::vector<uint8_t> got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (got.size() < count && std::chrono::steady_clock::now() < end) {
            LineEvent stop, write;
            EXPECT_TRUE(m_line->ArmEventWait());
            if (m_line->Wait(stop, write) != SerialLine::kReceived) break;
            int waiting = 0;
            while (m_line->BytesWaiting(waiting) && waiting > 0) {
                uint8_t byte = 0;
                if (!m_line->ReadByte(byte)) break;
                got.push_back(byte);
            }
        }
        return got;
    }

    std::unique_ptr<SerialLine> m_line;
};

TEST_F(Win32Line, AProbeAtTheRadiosRateIsAnsweredInOrder)
{
    Configure("baud=9600 parity=N data=8 stop=1");
    LineState state;
    ASSERT_TRUE(m_line->GetState(state));
    EXPECT_EQ(state.baud, 9600);
    EXPECT_EQ(state.dataBits, 8);
    EXPECT_EQ(state.parity, 'N');
    EXPECT_EQ(state.stopBits, StopBits::One);
    const std::vector<uint8_t> probe = Bytes(request::kProbe.text);
    ASSERT_TRUE(m_line->Write(probe.data(), probe.size(), nullptr)) << LastLineError().text;
    EXPECT_EQ(Receive(8), Bytes("55 AB 04 27 0E 12 00 4B"));
}

// Bytes that came before a purge are gone; what comes after it is read.
TEST_F(Win32Line, APurgeDiscardsWhatWasReceivedBeforeIt)
{
    Configure("baud=9600 parity=N data=8 stop=1");
    const std::vector<uint8_t> probe = Bytes(request::kProbe.text);
    ASSERT_TRUE(m_line->Write(probe.data(), probe.size(), nullptr));
    // The reply is in the driver once the line has woken for it.
    LineEvent stop, write;
    ASSERT_EQ(m_line->Wait(stop, write), SerialLine::kReceived);
    ASSERT_TRUE(m_line->Purge());
    int waiting = -1;
    ASSERT_TRUE(m_line->BytesWaiting(waiting));
    EXPECT_EQ(waiting, 0);
    ASSERT_TRUE(m_line->Write(probe.data(), probe.size(), nullptr));
    EXPECT_EQ(Receive(8), Bytes("55 AB 04 27 0E 12 00 4B"));
}

// Away from the radio's rate the radio hears only noise and stays silent.
TEST_F(Win32Line, TheRateSetIsTheRateOnTheLine)
{
    Configure("baud=19200 parity=N data=8 stop=1");
    const std::vector<uint8_t> probe = Bytes(request::kProbe.text);
    ASSERT_TRUE(m_line->Write(probe.data(), probe.size(), nullptr));
    const auto start = std::chrono::steady_clock::now();
    LineEvent stop, write;
    // Nothing comes: the wait ends only for the write event set a second later.
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        write.Set();
    });
    EXPECT_EQ(m_line->Wait(stop, write), SerialLine::kWriteRequested);
    later.join();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400));
    // A purge while the line waits for bytes, as before every write.
    EXPECT_TRUE(m_line->PurgeReceived());
}

// The port is the program's alone while open. Windows refuses a second open
// with sharing violation or access denied; Wine keeps no share modes for a
// device on a Unix terminal and opens it again: there the refusal cannot be
// shown, and the test says so.
TEST_F(Win32Line, ASecondOpenOfAnOpenPortIsRefused)
{
    std::unique_ptr<SerialLine> second = OpenSerialDevice(TestPort());
    if (second != nullptr && std::getenv("K360_UNDER_WINE") != nullptr)
        GTEST_SKIP() << "Wine opens a terminal twice: exclusive open is untested here";
    EXPECT_EQ(second, nullptr);
    EXPECT_FALSE(LastLineError().text.empty());
}

// The script unplugs the device (ends the simulator) once asked through a
// file; the line then reports it gone once and stops watching it.
TEST_F(Win32Line, ADeviceThatGoesAwayIsReportedOnce)
{
    const char* request = std::getenv("K360_TEST_UNPLUG_FILE");
    if (request == nullptr) GTEST_SKIP() << "no K360_TEST_UNPLUG_FILE";
    Configure("baud=9600 parity=N data=8 stop=1");
    std::FILE* f = std::fopen(request, "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    LineEvent stop, write;
    EXPECT_EQ(m_line->Wait(stop, write), SerialLine::kReceived) << "woken once for the loss";
    EXPECT_TRUE(m_line->Gone());
    EXPECT_FALSE(m_line->ArmEventWait());
    EXPECT_TRUE(LastLineError().gone);
    stop.Set();
    EXPECT_EQ(m_line->Wait(stop, write), SerialLine::kStop) << "no second report: stop is served";
}

} // namespace
