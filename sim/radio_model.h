// RadioModel: the radio modem's side of the serial protocol, as a pure state
// machine. Request bytes go in together with the line speed they arrive at;
// replies come out as bytes with the delay after which they go on the line.
//
//     RadioModel radio;                          // 9600 baud, channel 1, defaults
//     auto replies = radio.Receive(bytes, 9600); // 55 AA 04 27 00 00 00 2B
//     // replies[0].bytes == 55 AB 04 27 0E 12 00 4B, delayMs == 0
//
// The radio reassembles frames across calls, skips bytes until a header
// 55 AA with a plausible length starts, and drops frames whose checksum is
// wrong or whose command it does not know (no reply). Given the arrival time,
// it also forgets a frame begun more than kFrameGapMs before its next byte,
// as a UART's receiver does after an idle line. Bytes at a speed other
// than its own serial baud rate are garbage to it: they are dropped and break
// any frame in progress. A baud change takes effect once its acknowledgement
// has gone out: the ack's Reply::speed is the old rate, SerialBaud() the new.
#pragma once

#include "channel_field.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

enum class TestMode { Off, FirstStep, On };

// Air baud rate codes as the protocol carries them.
inline constexpr uint8_t kAirBaud9600 = 0x20;
inline constexpr uint8_t kAirBaud19200 = 0x80;

struct RadioState {
    int serialBaud = 9600;                // 9600, 19200 or 38400
    int channel = 1;                      // 1-8
    std::array<ChannelField, 8> fields; // channel 1 first, as programmed
    uint8_t airBaudCode = kAirBaud9600;
    TestMode testMode = TestMode::Off;

    // The radio as it leaves the factory: channel 1, 9600 baud on both sides,
    // 463.125, 464.125, 465.125, 466.125, 463.625, 464.625, 465.625, 466.625 MHz.
    RadioState();
};

struct RadioFaults {
    bool silent = false;             // answers nothing
    int lateMs = 0;                  // every reply goes out this much later
    bool split = false;              // each reply in two parts...
    int splitGapMs = 600;            // ...this far apart (600: the next reply window)
    std::vector<uint8_t> noise;      // sent right before each reply (empty: none)
    bool probeVariant21 = false;     // probe answer 0E 21 instead of 0E 12
    std::optional<uint8_t> noAckFor; // command code whose acknowledgement is withheld
};

class RadioModel
{
  public:
    struct Reply {
        std::vector<uint8_t> bytes;
        int delayMs = 0;  // after the arrival of the request's last byte
        int speed = 9600; // the line speed the bytes go out at
    };

    RadioModel() = default;
    explicit RadioModel(RadioState state, RadioFaults faults = {})
        : m_state(state), m_faults(std::move(faults))
    {
    }

    static constexpr int64_t kFrameGapMs = 100;

    // Bytes arriving at lineSpeed (at time nowMs, when known: -1 for not);
    // the replies, in the order they go out.
    std::vector<Reply> Receive(const uint8_t* bytes, size_t count, int lineSpeed, int64_t nowMs = -1);
    std::vector<Reply> Receive(const std::vector<uint8_t>& bytes, int lineSpeed, int64_t nowMs = -1)
    {
        return Receive(bytes.data(), bytes.size(), lineSpeed, nowMs);
    }

    const RadioState& State() const { return m_state; }
    RadioState& State() { return m_state; }
    RadioFaults& Faults() { return m_faults; }
    const RadioFaults& Faults() const { return m_faults; }

    int SerialBaud() const { return m_state.serialBaud; }
    int Channel() const { return m_state.channel; }
    ChannelField Field(int channel) const { return m_state.fields[static_cast<size_t>(channel - 1)]; }
    // The channel's frequency as the radio reads it back (from N).
    double FrequencyMhz(int channel) const;
    // Programs the step at or below mhz.
    void SetFrequencyMhz(int channel, double mhz);

    // Between its command frames the radio passes data through: with this
    // on (a radio of a pair), the bytes that are no command frame are kept
    // for the air instead of being dropped (they still count as garbage to
    // the command parser).
    void SetPassThrough(bool on) { m_passThrough = on; }
    // The data bytes taken since the last call, in order.
    std::vector<uint8_t> TakeAirData();
    // A frame begun and left unfinished for kFrameGapMs is given up at nowMs.
    void Idle(int64_t nowMs);
    // When Idle would give up the unfinished frame (nothing: none waits).
    std::optional<int64_t> GiveUpAtMs() const;

    // Every well-formed request frame the radio took in, in order, whether or
    // not it answered it; and the bytes it threw away as garbage.
    const std::vector<std::vector<uint8_t>>& Requests() const { return m_requests; }
    size_t GarbageBytes() const { return m_garbage; }

  private:
    void Parse(std::vector<Reply>& out);
    // The reply data for one request frame; nullopt when the radio keeps quiet.
    std::optional<std::vector<uint8_t>> Answer(const std::vector<uint8_t>& frame);
    void Emit(std::vector<uint8_t> reply, int speed, std::vector<Reply>& out) const;

    RadioState m_state;
    RadioFaults m_faults;
    std::vector<uint8_t> m_pending; // bytes of a frame not yet complete
    void Discard(size_t count); // the first count pending bytes are no frame
    int64_t m_lastByteMs = -1;
    bool m_passThrough = false;
    std::vector<uint8_t> m_airData;
    std::vector<std::vector<uint8_t>> m_requests;
    size_t m_garbage = 0;
};
