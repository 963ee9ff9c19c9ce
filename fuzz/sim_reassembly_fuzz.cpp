// The simulator's reassembly of request frames from chunks arriving at any
// speed and time: every byte is either part of a frame it took in or counted
// as garbage, every frame it took in is well formed, every reply is a well
// formed reply frame, and its state stays one a radio can be in.
#include "fuzz_check.h"
#include "radio_frame.h"
#include "radio_model.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

namespace
{

constexpr int kSpeeds[] = {9600, 19200, 38400, 4800};

bool WellFormed(const std::vector<uint8_t>& frame, uint8_t kind, size_t maxLength)
{
    if (frame.size() < 6 || frame[0] != radio_frame::kHeader || frame[1] != kind) return false;
    const size_t length = frame[2];
    if (length < 2 || length > maxLength || frame.size() != length + 4) return false;
    const uint16_t sum = radio_frame::Checksum(frame.data(), length);
    return frame[length + 2] == (sum >> 8) && frame[length + 3] == (sum & 0xFF);
}

void CheckState(const RadioModel& radio)
{
    const RadioState& s = radio.State();
    FUZZ_CHECK(s.serialBaud == 9600 || s.serialBaud == 19200 || s.serialBaud == 38400);
    FUZZ_CHECK(s.channel >= 1 && s.channel <= 8);
    FUZZ_CHECK(s.airBaudCode == kAirBaud9600 || s.airBaudCode == kAirBaud19200);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    RadioFaults faults;
    faults.split = in.ConsumeBool();
    faults.probeVariant21 = in.ConsumeBool();
    RadioModel radio(RadioState(), faults);

    size_t fed = 0;
    int64_t now = 0;
    while (in.remaining_bytes() > 0) {
        const int speed = kSpeeds[in.ConsumeIntegralInRange<size_t>(0, 3)];
        now += in.ConsumeIntegralInRange<int64_t>(0, 150);
        const bool timed = in.ConsumeBool();
        const std::vector<uint8_t> chunk = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(1, 24));
        if (chunk.empty()) break;
        fed += chunk.size();
        std::vector<uint8_t> whole;
        for (const RadioModel::Reply& r : radio.Receive(chunk, speed, timed ? now : -1)) {
            FUZZ_CHECK(r.delayMs >= 0);
            whole.insert(whole.end(), r.bytes.begin(), r.bytes.end());
        }
        // Split replies come in two parts; together they are whole frames.
        size_t at = 0;
        while (at < whole.size()) {
            FUZZ_CHECK(whole.size() - at >= 3);
            const size_t total = static_cast<size_t>(whole[at + 2]) + 4;
            FUZZ_CHECK(at + total <= whole.size());
            FUZZ_CHECK(
                WellFormed({whole.begin() + at, whole.begin() + at + total}, radio_frame::kReply, 0xFF));
            at += total;
        }
        CheckState(radio);
    }
    // One byte at a rate the radio never listens at flushes the frame in progress.
    const std::vector<uint8_t> flush{0x55};
    radio.Receive(flush, 1200);
    size_t taken = 0;
    for (const std::vector<uint8_t>& frame : radio.Requests()) {
        FUZZ_CHECK(WellFormed(frame, radio_frame::kRequest, radio_frame::kMaxLength));
        taken += frame.size();
    }
    FUZZ_CHECK(taken + radio.GarbageBytes() == fed + flush.size());
    return 0;
}
