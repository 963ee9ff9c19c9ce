// What the line delivers during a radio procedure, judged by the dialog (the
// judging alone, fast, is radio_reply_fuzz.cpp): the dialog on the
// virtual-clock host, COM1 an in-memory line, and the fuzz input as the bytes that arrive while link
// establishment, reading, programming or a setting command waits for its reply. Whatever arrives, the
// procedure ends by itself with the radio no longer busy, and the harness sees no fault (no hang of the line,
// no box or call from the wrong thread).
//
// Input: one byte choosing the procedure, then records of
// [gap in 10 ms steps][count][count bytes], each written by the far end at the
// program's current line speed once the gap has passed.
#include "dialog_harness.h"
#include "fuzz_check.h"
#include "memory_line.h"
#include "radio/procedure_steps.h"
#include "radio_attach.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{

enum class Procedure { Link, Read, Program, RadioBaud, Channel, AirBaud, StartTest, StopTest, kCount };

// Longer than the longest procedure: a link establishment that never finds
// the radio (three scans, then three link checks).
constexpr int64_t kLinkEndsMs = 15000;
// Programming eight channels and reading them back.
constexpr int64_t kProcedureEndsMs = 9000;

struct Session {
    DialogHarness h;
    std::shared_ptr<MemoryWire> wire = h.AttachWire(1);
    std::shared_ptr<AttachedRadio> radio;
    VirtualHost& host = h.host;
    std::vector<uint8_t> delivered; // every byte the far end wrote, in order

    void Open()
    {
        host.Select(IDC_PORT, 0);
        host.Select(IDC_BAUD, 0);
        host.Click(IDC_OPEN_CLOSE);
    }

    // The far end writes each record at the speed the program listens at.
    void Schedule(FuzzedDataProvider& in)
    {
        int64_t at = host.Now();
        while (in.remaining_bytes() > 0) {
            at += 10 * in.ConsumeIntegralInRange<int64_t>(0, 255);
            const std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegral<uint8_t>());
            host.At(at, [this, bytes] {
                if (wire->ProgramSpeed() != 0) wire->SetPeerSpeed(wire->ProgramSpeed());
                wire->PeerWrite(bytes);
                delivered.insert(delivered.end(), bytes.begin(), bytes.end());
            });
        }
    }
};

void Press(Session& s, Procedure p, FuzzedDataProvider& in)
{
    VirtualHost& host = s.host;
    switch (p) {
    case Procedure::Read:
        host.Click(IDC_READ);
        break;
    case Procedure::Program:
        host.Click(IDC_DEFAULTS);
        host.Click(IDC_SET);
        break;
    case Procedure::RadioBaud:
        host.Select(IDC_RADIO_BAUD, in.ConsumeIntegralInRange<int>(0, 2));
        host.Click(IDC_SWITCH_RADIO_BAUD);
        break;
    case Procedure::Channel:
        host.Select(IDC_CHANNEL, in.ConsumeIntegralInRange<int>(0, 7));
        host.Click(IDC_SWITCH_CHANNEL);
        break;
    case Procedure::AirBaud:
        host.Select(IDC_AIR_BAUD, in.ConsumeIntegralInRange<int>(0, 1));
        host.Click(IDC_SWITCH_AIR_BAUD);
        break;
    case Procedure::StartTest:
        host.Click(IDC_START_TEST);
        break;
    case Procedure::StopTest:
        // Stop is offered once a test runs: start it with the radio still answering.
        s.radio->model.Faults().silent = false;
        host.Click(IDC_START_TEST);
        host.Advance(1500);
        s.radio->model.Faults().silent = true;
        host.Click(IDC_CLEAR_RX);
        host.TryClick(IDC_STOP_TEST);
        break;
    case Procedure::Link:
    case Procedure::kCount:
        break;
    }
}

bool Delivered(const Session& s, std::initializer_list<uint8_t> reply)
{
    return std::search(s.delivered.begin(), s.delivered.end(), reply.begin(), reply.end()) !=
           s.delivered.end();
}

bool ViewHas(const Session& s, const char* utf8)
{
    return s.host.TextUtf8(IDC_RX_VIEW).find(utf8) != std::string::npos;
}

// Success needs its reply on the line: the acknowledgement for a link, a
// switch, programming or a test step, the probe's answer for a read.
void CheckSuccessOnlyWithReply(const Session& s, Procedure p)
{
    const bool ack = Delivered(s, {0x55, 0xAB, 0x02, 0x20, 0x00, 0x22});
    if (p == Procedure::Link) {
        if (!ack) FUZZ_CHECK(!s.host.IsWindowEnabled(IDC_READ));
        return;
    }
    if (p == Procedure::Read) {
        const bool probe = Delivered(s, {0x55, 0xAB, 0x04, 0x27, 0x0E, 0x12}) ||
                           Delivered(s, {0x55, 0xAB, 0x04, 0x27, 0x0E, 0x21});
        if (!probe) FUZZ_CHECK(!ViewHas(s, "电台连通"));
        return;
    }
    if (!ack) FUZZ_CHECK(!ViewHas(s, "成功") && !ViewHas(s, "测试工作模式"));
}

void Run(FuzzedDataProvider& in)
{
    const auto p =
        static_cast<Procedure>(in.ConsumeIntegralInRange<int>(0, static_cast<int>(Procedure::kCount) - 1));
    Session s;
    RadioFaults faults;
    faults.silent = p == Procedure::Link;
    s.radio = AttachRadio(s.host, s.wire, RadioModel(RadioState(), faults));
    s.h.Start();
    s.Open();
    if (p == Procedure::Link) {
        s.Schedule(in);
        s.host.Advance(kLinkEndsMs);
    } else {
        s.host.Advance(kLinkUpAtFirstRate);
        FUZZ_CHECK(s.host.IsWindowEnabled(IDC_READ)); // the radio answered the link
        s.radio->model.Faults().silent = true;
        s.host.Click(IDC_CLEAR_RX);
        Press(s, p, in);
        s.Schedule(in);
        s.host.Advance(kProcedureEndsMs);
    }
    FUZZ_CHECK(s.h.dlg.m_bRadioBusy == 0);
    CheckSuccessOnlyWithReply(s, p);
    s.h.Close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    Run(in);
    // The harness reports its own faults (a line that never settles, a call
    // from the wrong thread) as test failures outside any test.
    FUZZ_CHECK(!::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed());
    return 0;
}
