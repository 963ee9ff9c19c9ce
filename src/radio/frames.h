// The radio's frames: the request catalogue and the reply patterns as data,
// and the channel-frequency field.
//
// Frame: 55 AA (request) / 55 AB (reply), length L (counts itself, the
// command and the data), command, data, 16-bit sum of bytes 2..L+1 high first.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Reply patterns, as the text form of received bytes ("%02X " each, trimmed).
struct ReplyPattern {
    std::string_view text;
    int minLength; // the first argument of ReplyMatches
};

namespace reply
{
inline constexpr ReplyPattern kAck{"55 AB 02 20 00 22", 17};
inline constexpr ReplyPattern kProbe12{"55 AB 04 27 0E 12", 17};
inline constexpr ReplyPattern kProbe21{"55 AB 04 27 0E 21", 17};
inline constexpr ReplyPattern kChannel{"55 AB 03 24 0", 14};
inline constexpr ReplyPattern kFrequencies{"55 AB 1B 21 01", 86};
inline constexpr ReplyPattern kAirBaud9600{"55 AB 03 23 20", 14};
inline constexpr ReplyPattern kAirBaud19200{"55 AB 03 23 80", 14};
inline constexpr std::array<ReplyPattern, 7> kAll{kAck,         kProbe12,     kProbe21,     kChannel,
                                                  kFrequencies, kAirBaud9600, kAirBaud19200};
} // namespace reply

// One catalogued request: its hex text, its length in bytes and the reply it expects.
struct Request {
    std::string_view text;
    int bytes;
    const ReplyPattern* reply; // nullptr: the reply is never evaluated
};

namespace request
{
inline constexpr Request kProbe{"55 AA 04 27 00 00 00 2B", 8, &reply::kProbe12};
inline constexpr Request kFixedFrame{"24 35 CA 01 00 01 DB", 7, nullptr};
inline constexpr Request kLinkCheck{"55 AA 03 33 00 00 36", 7, &reply::kAck};
inline constexpr Request kReadChannel{"55 AA 03 24 00 00 27", 7, &reply::kChannel};
inline constexpr Request kReadFrequencies{"55 AA 03 21 01 00 25", 7, &reply::kFrequencies};
inline constexpr Request kReadAirBaud{"55 AA 03 23 00 00 26", 7, &reply::kAirBaud9600};
// The radio's serial-rate requests are rows of the rate table (radio/serial_rates.h).
// Current channel, by channel - 1.
inline constexpr std::array<Request, 8> kSwitchChannel{{
    {"55 AA 06 07 01 00 00 00 00 0E", 10, &reply::kAck},
    {"55 AA 06 07 02 00 00 00 00 0F", 10, &reply::kAck},
    {"55 AA 06 07 03 00 00 00 00 10", 10, &reply::kAck},
    {"55 AA 06 07 04 00 00 00 00 11", 10, &reply::kAck},
    {"55 AA 06 07 05 00 00 00 00 12", 10, &reply::kAck},
    {"55 AA 06 07 06 00 00 00 00 13", 10, &reply::kAck},
    {"55 AA 06 07 07 00 00 00 00 14", 10, &reply::kAck},
    {"55 AA 06 07 08 00 00 00 00 15", 10, &reply::kAck},
}};
// Air baud rate, by the air-baud selector's index (9600, 19200).
inline constexpr std::array<Request, 2> kSetAirBaud{{
    {"55 AA 04 20 05 20 00 49", 8, &reply::kAck},
    {"55 AA 04 20 05 80 00 A9", 8, &reply::kAck},
}};
inline constexpr Request kStartTest1{"55 AA 04 20 08 00 00 2C", 8, &reply::kAck};
inline constexpr Request kStartTest2{"55 AA 04 20 08 01 00 2D", 8, &reply::kAck};
inline constexpr Request kStopTest{"55 AA 03 20 09 00 2C", 7, &reply::kAck};
} // namespace request

// The 3-byte channel-frequency field, raw as it goes on the wire.
struct FrequencyField {
    std::array<uint8_t, 3> bytes;
};

struct EncodedFrequency {
    FrequencyField field;
    double snappedMhz; // the frequency brought down to the 25 kHz grid
};

// The 11-byte frequency-programming frame of one channel.
struct FrequencyFrame {
    std::array<uint8_t, 11> bytes;
    double snappedMhz;
};

// The band the radio can hold: what programming accepts and what a read takes in.
inline constexpr double kLowestMhz = 450.0;
inline constexpr double kHighestMhz = 470.0;
// Written so that a value that is not a number is outside too.
constexpr bool InBand(double mhz)
{
    return mhz >= kLowestMhz && mhz <= kHighestMhz;
}

EncodedFrequency EncodeFrequencyField(double mhz);
FrequencyFrame BuildFrequencyFrame(int channel, double mhz);
// From three characters of reply text: the two digits of field byte 0 and the
// first digit of field byte 1; a non-hex character counts 16.
double DecodeFrequencyField(char d1, char d2, char d3);
