// A radio session on the virtual-clock host: COM1 is an in-memory line with
// the radio model at its other end. The user opens the port, link
// establishment finds the radio, and the test then reads, programs or switches
// as a user does. Every wait is on the virtual clock.
#pragma once

#include "dialog_harness.h"
#include "memory_line.h"
#include "platform/text.h"
#include "radio/procedure_steps.h"
#include "radio_attach.h"
#include "radio_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using ByteList = std::vector<uint8_t>;

// "55 AA 03" -> its bytes.
inline ByteList HexBytes(const std::string& hex)
{
    ByteList out;
    for (size_t i = 0; i + 1 < hex.size(); i += 3)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Bytes -> "55 AA 03", for readable failure messages.
inline std::string HexText(const ByteList& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

class RadioSession : public ::testing::Test
{
  protected:
    // From the click on the open button, with a radio at 9600: the probe
    // judged, then the link check's first attempt judged.
    static constexpr int64_t kFoundAt9600Ms = kLinkFoundAtFirstRate;
    static constexpr int64_t kLinkUpMs = kLinkUpAtFirstRate;
    // Half way through the reply window of the step judged at `judgedAt`.
    static constexpr int64_t InWindowBefore(int64_t judgedAt) { return judgedAt - kReplyWindow / 2; }

    void SetUp() override
    {
        wire = h.AttachWire(1);
        ASSERT_NE(wire, nullptr);
    }

    // The radio joins the line, then the dialog starts.
    void StartWith(RadioModel model = RadioModel())
    {
        radio = AttachRadio(host, wire, std::move(model));
        h.Start();
    }

    // The user picks COM1 (and a port rate) and clicks the open button.
    void ClickOpen(int baudIndex = 0)
    {
        host.Select(IDC_PORT, 0);
        host.Select(IDC_BAUD, baudIndex);
        openedAt = host.Now();
        host.Click(IDC_OPEN_CLOSE);
    }

    // Open and link with a radio that answers; then the view and the counters
    // are cleared as a user would, and the traffic so far is forgotten.
    void OpenAndLink()
    {
        ClickOpen();
        host.AdvanceTo(openedAt + kLinkUpMs);
        ASSERT_TRUE(host.IsWindowEnabled(IDC_READ)) << "the link did not come up: " << View();
        ASSERT_EQ(h.dlg.m_bRadioBusy, 0);
        host.Click(IDC_CLEAR_RX);
        host.Click(IDC_CLEAR_COUNTERS);
        // Replies then show as hex, should one reach the view.
        if (host.GetCheck(IDC_TEXT_DISPLAY) == 1) host.Click(IDC_TEXT_DISPLAY);
        MarkTraffic();
    }

    // Clicks the button, records the virtual time of the press and lets the
    // line settle: what the press sent has reached the radio.
    void Press(int id)
    {
        pressedAt = host.Now();
        host.Click(id);
        host.Settle();
    }

    std::string View() const { return host.TextUtf8(IDC_RX_VIEW); }
    std::string Label(int id) const { return host.TextUtf8(id); }

    // The frames the program sent since the last mark, with the virtual time
    // of each (ms after `since`). Bytes sent at a rate other than radioBaud
    // arrive garbled; given that rate, this undoes it to show what was written.
    struct Sent {
        int64_t at;
        int speed;
        ByteList bytes;
    };
    void MarkTraffic() { m_mark = radio->trace.size(); }
    std::vector<Sent> SentSince(int64_t since, int radioBaud = 0) const
    {
        std::vector<Sent> out;
        for (size_t i = m_mark; i < radio->trace.size(); ++i) {
            const AttachedRadio::Traffic& t = radio->trace[i];
            if (!t.toRadio) continue;
            ByteList bytes = t.bytes;
            if (radioBaud != 0 && t.speed != radioBaud)
                for (uint8_t& b : bytes)
                    b = MemoryWire::Garble(b);
            out.push_back({t.at - since, t.speed, bytes});
        }
        return out;
    }
    std::vector<std::string> SentHex() const
    {
        std::vector<std::string> out;
        for (const Sent& s : SentSince(0))
            out.push_back(HexText(s.bytes));
        return out;
    }

    // The peer writes exactly these bytes at absolute virtual time t.
    void PeerWritesAt(int64_t t, ByteList bytes)
    {
        host.At(t, [this, bytes] { wire->PeerWrite(bytes); });
    }

    int BoxCount() const { return static_cast<int>(host.Boxes().size()); }

    DialogHarness h;
    VirtualHost& host = h.host;
    std::shared_ptr<MemoryWire> wire;
    std::shared_ptr<AttachedRadio> radio;
    int64_t openedAt = 0;
    int64_t pressedAt = 0;

  private:
    size_t m_mark = 0;
};

// A silent radio: nothing on the line answers.
inline RadioModel SilentRadio()
{
    RadioFaults faults;
    faults.silent = true;
    return RadioModel(RadioState(), faults);
}

inline RadioModel RadioAt(int serialBaud)
{
    RadioState state;
    state.serialBaud = serialBaud;
    return RadioModel(state);
}
