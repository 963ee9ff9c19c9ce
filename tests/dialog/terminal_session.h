// A terminal session on the virtual-clock host: COM1 is an in-memory line
// with nothing but the test at its other end, opened with the open button as a
// user does. No radio answers, so link establishment gives up after its scans
// and attempts and leaves the port at 38400 with the terminal check boxes usable.
#pragma once

#include "dialog_harness.h"
#include "memory_line.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TerminalSession : public ::testing::Test
{
  protected:
    // Longer than the whole no-radio link establishment (three scans of three
    // probes, three link-check attempts).
    static constexpr int kLinkGiveUpMs = 20000;

    void SetUp() override
    {
        wire = h.AttachWire(1);
        ASSERT_NE(wire, nullptr);
        h.Start();
    }

    // Opens COM1 with the open button and waits until link establishment has
    // given up; then the view and the counters are cleared as a user would,
    // and the probes the link sent are taken off the wire.
    void OpenPort()
    {
        host.Select(IDC_PORT, 0);
        host.Click(IDC_OPEN_CLOSE);
        const int64_t limit = host.Now() + kLinkGiveUpMs;
        while (!host.IsWindowEnabled(IDC_AUTO_SEND) && host.Now() < limit)
            host.Advance(100);
        ASSERT_TRUE(host.IsWindowEnabled(IDC_AUTO_SEND)) << "link establishment did not end";
        ASSERT_TRUE(h.dlg.m_comPort.HasPort());
        ASSERT_EQ(h.dlg.m_bRadioBusy, 0);
        wire->SetPeerSpeed(wire->ProgramSpeed());
        wire->PeerTake();
        host.Click(IDC_CLEAR_RX);
        host.Click(IDC_CLEAR_COUNTERS);
    }

    // Sets a check box the way a user does: a click when it differs.
    void SetBox(int id, int check)
    {
        if (host.GetCheck(id) != check) host.Click(id);
        ASSERT_EQ(host.GetCheck(id), check);
    }

    // The peer sends bytes now; they are handled before this returns.
    void PeerSends(const std::vector<uint8_t>& bytes)
    {
        wire->PeerWrite(bytes);
        host.Settle();
    }

    std::string Label(int id) const { return host.TextUtf8(id); }
    std::string ViewBytes() const { return host.Get(IDC_RX_VIEW).bytes(); }
    int Insertions() const { return host.InsertionCount(IDC_RX_VIEW); }
    std::vector<uint8_t> PeerReceived() { return wire->PeerTake(); }
    int Boxes(const std::string& utf8) const
    {
        int n = 0;
        for (const VirtualHost::Box& b : host.Boxes())
            n += b.TextUtf8() == utf8 ? 1 : 0;
        return n;
    }

    DialogHarness h;
    VirtualHost& host = h.host;
    std::shared_ptr<MemoryWire> wire;
};

inline std::vector<uint8_t> Bytes(const std::string& s)
{
    return {s.begin(), s.end()};
}
