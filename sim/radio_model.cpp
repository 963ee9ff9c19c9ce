/*
 * Turns request bytes into replies and keeps the radio's settings. Receive first lets Idle give up
 * a stale partial frame, then appends the bytes to m_pending, where Parse cuts out whole frames,
 * Answer applies each to m_state and Emit shapes the reply by the configured faults. Bytes that
 * Parse or Idle rejects leave through Discard, which counts them and, with pass-through on, keeps
 * them for TakeAirData. There is no clock inside: a partial frame times out only when a caller
 * passes in a later time.
 */
#include "radio_model.h"

#include "radio_frame.h"

#include <algorithm>
#include <iterator>

namespace
{

constexpr uint8_t kProbe = 0x27;
constexpr uint8_t kLinkCheck = 0x33;
constexpr uint8_t kReadChannel = 0x24;
constexpr uint8_t kReadFrequencies = 0x21;
constexpr uint8_t kReadAirBaud = 0x23;
constexpr uint8_t kSetSerialBaud = 0x28;
constexpr uint8_t kSwitchChannel = 0x07;
constexpr uint8_t kSetParameter = 0x20;

// These four are values of the first data byte of command 0x20, not commands themselves.
constexpr uint8_t kSelectFrequency = 0x04;
constexpr uint8_t kSelectAirBaud = 0x05;
constexpr uint8_t kSelectTestStart = 0x08;
constexpr uint8_t kSelectTestStop = 0x09;

// The serial baud codes of command 0x28.
std::optional<int> SerialBaudForCode(uint8_t code)
{
    switch (code) {
    case 0x01:
        return 9600;
    case 0x00:
        return 19200;
    case 0x05:
        return 38400;
    default:
        return std::nullopt;
    }
}

bool ValidChannel(uint8_t c)
{
    return c >= 1 && c <= 8;
}

} // namespace

RadioState::RadioState()
{
    static constexpr double kFactory[8] = {463.125, 464.125, 465.125, 466.125,
                                           463.625, 464.625, 465.625, 466.625};
    // For 463.125 MHz the step is 13.125 * 80 = 1050, so N is 0x41A, P is 0x61A and the field
    // holds 41 A6 1A.
    for (size_t i = 0; i < fields.size(); ++i)
        fields[i] = FieldOfStep(StepAtOrBelow(kFactory[i]));
}

// A frequency set between two steps reads back lower: 463.13 programs step 1050 and returns
// 463.125.
double RadioModel::FrequencyMhz(int channel) const
{
    return MhzOfStep(StepOfField(Field(channel)));
}

// channel has to be 1 to 8, as the index is not checked here.
void RadioModel::SetFrequencyMhz(int channel, double mhz)
{
    m_state.fields[static_cast<size_t>(channel - 1)] = FieldOfStep(StepAtOrBelow(mhz));
}

std::vector<RadioModel::Reply> RadioModel::Receive(const uint8_t* bytes, size_t count, int lineSpeed,
                                                   int64_t nowMs)
{
    std::vector<Reply> out;
    // An empty arrival returns before the time is noted, so it cannot keep an unfinished frame
    // alive.
    if (count == 0) return out;
    if (nowMs >= 0) {
        // Idle has to run before m_lastByteMs moves, because it measures the gap from the previous
        // byte.
        Idle(nowMs);
        m_lastByteMs = nowMs;
    }
    if (lineSpeed != m_state.serialBaud) {
        // At the wrong rate every byte is a framing error: nothing of a frame
        // in progress survives.
        m_garbage += count + m_pending.size();
        // These bytes bypass Discard, so they do not become air data even with pass-through on.
        m_pending.clear();
        return out;
    }
    m_pending.insert(m_pending.end(), bytes, bytes + count);
    Parse(out);
    return out;
}

// The fixed sequence the program sends before its link check: the radio takes
// it as its own (it answers nothing), so it is no data for the air.
constexpr uint8_t kFixedSequence[] = {0x24, 0x35, 0xCA, 0x01, 0x00, 0x01, 0xDB};

void RadioModel::Discard(size_t count)
{
    // The sequence is recognised only when whole and at the front of the discarded run. Testing
    // count first keeps the comparison inside m_pending, since callers never pass more than its
    // size.
    if (m_passThrough && count >= sizeof kFixedSequence &&
        std::equal(std::begin(kFixedSequence), std::end(kFixedSequence), m_pending.begin())) {
        m_pending.erase(m_pending.begin(), m_pending.begin() + sizeof kFixedSequence);
        m_garbage += sizeof kFixedSequence;
        // Bytes after the sequence are still data: a count of 10 leaves 3 for the air.
        count -= sizeof kFixedSequence;
    }
    if (m_passThrough) m_airData.insert(m_airData.end(), m_pending.begin(), m_pending.begin() + count);
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(count));
    m_garbage += count;
}

void RadioModel::Idle(int64_t nowMs)
{
    // The gap has to be exceeded, not just reached: with the last byte at 1000, the frame survives
    // 1100 and is given up at 1101.
    if (m_lastByteMs >= 0 && nowMs - m_lastByteMs > kFrameGapMs && !m_pending.empty()) Discard(m_pending.size());
}

std::optional<int64_t> RadioModel::GiveUpAtMs() const
{
    if (m_pending.empty() || m_lastByteMs < 0) return std::nullopt;
    // The extra millisecond matches the strict comparison in Idle; a caller waking without it
    // would find nothing given up.
    return m_lastByteMs + kFrameGapMs + 1;
}

std::vector<uint8_t> RadioModel::TakeAirData()
{
    // Swapping with an empty vector hands each byte out once.
    std::vector<uint8_t> data;
    data.swap(m_airData);
    return data;
}

// Works only at the front of m_pending. Each turn either removes at least one byte or returns to
// wait for more, so the loop ends and a partial frame stays for the next Receive.
void RadioModel::Parse(std::vector<Reply>& out)
{
    // Bytes that are no frame go at once, as many as there are in a row.
    auto dropOne = [this] {
        // Starts at 1 because the front byte is already rejected, even when it is itself a header
        // byte.
        size_t n = 1;
        while (n < m_pending.size() && m_pending[n] != radio_frame::kHeader)
            ++n;
        Discard(n);
    };
    while (!m_pending.empty()) {
        if (m_pending[0] != radio_frame::kHeader) {
            dropOne();
            continue;
        }
        if (m_pending.size() < 2) return;
        if (m_pending[1] != radio_frame::kRequest) {
            dropOne();
            continue;
        }
        if (m_pending.size() < 3) return;
        const uint8_t length = m_pending[2];
        // Answer subtracts 2 from the length, which would wrap for a smaller one. Refusing a large
        // length at once keeps a stray 55 AA from holding up the frames behind it.
        if (length < 2 || length > radio_frame::kMaxLength) {
            dropOne();
            continue;
        }
        // The length counts itself, the command and the data; the 4 adds two header and two
        // checksum bytes, so a length of 4 makes an 8-byte frame.
        const size_t total = static_cast<size_t>(length) + 4;
        if (m_pending.size() < total) return;
        const uint16_t sum = radio_frame::Checksum(m_pending.data(), length);
        if (m_pending[length + 2] != (sum >> 8) || m_pending[length + 3] != (sum & 0xFF)) {
            // A bad frame is skipped one byte at a time, so a good frame that
            // starts inside it is still found.
            dropOne();
            continue;
        }
        std::vector<uint8_t> frame(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(total));
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(total));
        m_requests.push_back(frame);
        // A silent radio skips Answer, so its settings stay as they were; noAckFor below withholds
        // the reply after the change has been made.
        if (m_faults.silent) continue;
        const int speed = m_state.serialBaud; // before a baud change takes effect
        std::optional<std::vector<uint8_t>> reply = Answer(frame);
        if (!reply) continue;
        if (m_faults.noAckFor && *m_faults.noAckFor == frame[3]) continue;
        Emit(std::move(*reply), speed, out);
    }
}

// Each case checks size and values before touching m_state, so a refused request changes nothing.
std::optional<std::vector<uint8_t>> RadioModel::Answer(const std::vector<uint8_t>& frame)
{
    const uint8_t command = frame[3];
    const size_t dataSize = static_cast<size_t>(frame[2]) - 2;
    const uint8_t* data = frame.data() + 4;
    using radio_frame::Ack;
    using radio_frame::BuildReply;

    switch (command) {
    case kProbe:
        if (dataSize != 2) return std::nullopt;
        return BuildReply(kProbe, {0x0E, static_cast<uint8_t>(m_faults.probeVariant21 ? 0x21 : 0x12)});
    case kLinkCheck:
        if (dataSize != 1) return std::nullopt;
        return Ack();
    case kReadChannel:
        if (dataSize != 1) return std::nullopt;
        return BuildReply(kReadChannel, {static_cast<uint8_t>(m_state.channel)});
    case kReadFrequencies: {
        if (dataSize != 1 || data[0] != 0x01) return std::nullopt;
        std::vector<uint8_t> out{0x01};
        for (const ChannelField& f : m_state.fields)
            out.insert(out.end(), f.bytes.begin(), f.bytes.end());
        // The data is 1 + 8 * 3 = 25 bytes, giving a length byte of 27; kMaxLength limits requests
        // only.
        return BuildReply(kReadFrequencies, out);
    }
    case kReadAirBaud:
        if (dataSize != 1) return std::nullopt;
        return BuildReply(kReadAirBaud, {m_state.airBaudCode});
    case kSetSerialBaud: {
        if (dataSize != 1) return std::nullopt;
        const std::optional<int> baud = SerialBaudForCode(data[0]);
        if (!baud) return std::nullopt;
        // Frames already in m_pending are still parsed after this, since the speed is compared
        // only as bytes arrive in Receive.
        m_state.serialBaud = *baud;
        return Ack();
    }
    case kSwitchChannel:
        if (dataSize != 4 || !ValidChannel(data[0])) return std::nullopt;
        m_state.channel = data[0];
        return Ack();
    case kSetParameter:
        if (dataSize < 1) return std::nullopt;
        switch (data[0]) {
        case kSelectFrequency:
            if (dataSize != 5 || !ValidChannel(data[1])) return std::nullopt;
            m_state.fields[static_cast<size_t>(data[1] - 1)] = ChannelField{{data[2], data[3], data[4]}};
            return Ack();
        case kSelectAirBaud:
            if (dataSize != 2 || (data[1] != kAirBaud9600 && data[1] != kAirBaud19200)) return std::nullopt;
            m_state.airBaudCode = data[1];
            return Ack();
        case kSelectTestStart:
            if (dataSize != 2 || data[1] > 0x01) return std::nullopt;
            m_state.testMode = data[1] == 0x00 ? TestMode::FirstStep : TestMode::On;
            return Ack();
        case kSelectTestStop:
            if (dataSize != 1) return std::nullopt;
            m_state.testMode = TestMode::Off;
            return Ack();
        default:
            return std::nullopt;
        }
    default:
        return std::nullopt;
    }
}

void RadioModel::Emit(std::vector<uint8_t> reply, int speed, std::vector<Reply>& out) const
{
    // Noise shares a chunk with the start of the reply, so a split reply has it before the first
    // part only.
    std::vector<uint8_t> first = m_faults.noise;
    if (!m_faults.split) {
        first.insert(first.end(), reply.begin(), reply.end());
        out.push_back({std::move(first), m_faults.lateMs, speed});
        return;
    }
    // The half rounds down: a 7-byte reply goes out as 3 and 4 bytes.
    const auto half = reply.begin() + static_cast<std::ptrdiff_t>(reply.size() / 2);
    first.insert(first.end(), reply.begin(), half);
    out.push_back({std::move(first), m_faults.lateMs, speed});
    // Both delays count from the request: lateMs 200 with a gap of 600 sends the parts at 200 and
    // 800.
    out.push_back({std::vector<uint8_t>(half, reply.end()), m_faults.lateMs + m_faults.splitGapMs, speed});
}
