// The judging of a reply window: the fuzz input is the bytes that arrived
// during one window, rendered as the receive path renders them while a radio
// procedure runs ("%02X " each, then trimmed), and every judge of the
// procedures looks at it. Whatever a judge takes from the window must be
// there on the line as a whole frame with its checksum, and a frequency it
// reads lies in the band, exactly as the frame's fields say. The bytes are
// checked here without the text form, so the check does not share the code it
// checks.
#include "fuzz_check.h"
#include "radio/reply_judging.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

Text Rendered(const uint8_t* data, size_t size)
{
    Text text;
    char pair[4];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(pair, sizeof pair, "%02X ", data[i]);
        text += pair;
    }
    text.TrimLeft();
    text.TrimRight();
    return text;
}

// Every reply frame 55 AB L ... with the right sum whose first bytes are
// `start`, as its whole bytes.
std::vector<Bytes> WholeFrames(const Bytes& line, std::initializer_list<uint8_t> start)
{
    std::vector<Bytes> frames;
    for (size_t at = 0; at + 4 <= line.size(); ++at) {
        if (line[at] != 0x55 || line[at + 1] != 0xAB) continue;
        const size_t length = line[at + 2];
        if (length < 2 || at + length + 4 > line.size()) continue;
        unsigned sum = 0;
        for (size_t k = 2; k <= length + 1; ++k)
            sum += line[at + k];
        if (line[at + length + 2] != ((sum >> 8) & 0xFF) || line[at + length + 3] != (sum & 0xFF)) continue;
        const Bytes frame(line.begin() + static_cast<std::ptrdiff_t>(at),
                          line.begin() + static_cast<std::ptrdiff_t>(at + length + 4));
        size_t i = 0;
        bool fits = true;
        for (uint8_t b : start)
            fits = fits && i < frame.size() && frame[i++] == b;
        if (fits) frames.push_back(frame);
    }
    return frames;
}

bool Holds(const Bytes& line, std::initializer_list<uint8_t> start)
{
    return !WholeFrames(line, start).empty();
}

void CheckFrequencies(const Bytes& line, const FrequencyAnswer& answer)
{
    const std::vector<Bytes> frames = WholeFrames(line, {0x55, 0xAB, 0x1B, 0x21, 0x01});
    if (answer.kind == FrequencyAnswer::None) return;
    FUZZ_CHECK(!frames.empty());
    // The first whole answer is the one read: N of each field, 12.5 kHz steps from 450 MHz.
    const Bytes& f = frames.front();
    bool inBand = true;
    for (size_t k = 0; k < 8; ++k) {
        const unsigned n = (static_cast<unsigned>(f[5 + 3 * k]) << 4) | (f[6 + 3 * k] >> 4);
        const double mhz = 450.0 + n * 0.0125;
        FUZZ_CHECK(std::fabs(answer.mhz[k] - mhz) < 1e-9);
        inBand = inBand && mhz <= 470.0;
    }
    FUZZ_CHECK((answer.kind == FrequencyAnswer::Read) == inBand);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Bytes line(data, data + size);
    const Text reply = Rendered(data, size);

    if (Matches(reply, reply::kAck)) FUZZ_CHECK(Holds(line, {0x55, 0xAB, 0x02, 0x20}));
    if (ProbeAnswered(reply))
        FUZZ_CHECK(Holds(line, {0x55, 0xAB, 0x04, 0x27, 0x0E, 0x12}) ||
                   Holds(line, {0x55, 0xAB, 0x04, 0x27, 0x0E, 0x21}));

    const ChannelAnswer channel = JudgeChannelAnswer(reply);
    if (channel.kind != ChannelAnswer::None) FUZZ_CHECK(Holds(line, {0x55, 0xAB, 0x03, 0x24}));
    FUZZ_CHECK(channel.channel >= 0 && channel.channel <= 8);
    if (channel.channel != 0)
        FUZZ_CHECK(Holds(line, {0x55, 0xAB, 0x03, 0x24, static_cast<uint8_t>(channel.channel)}));

    CheckFrequencies(line, JudgeFrequencyAnswer(reply));

    const int airBaud = JudgeAirBaudAnswer(reply);
    FUZZ_CHECK(airBaud == 0 || airBaud == 9600 || airBaud == 19200);
    if (airBaud == 9600) FUZZ_CHECK(Holds(line, {0x55, 0xAB, 0x03, 0x23, 0x20}));
    if (airBaud == 19200) FUZZ_CHECK(Holds(line, {0x55, 0xAB, 0x03, 0x23, 0x80}));
    return 0;
}
