// The settings of one radio as k360ctl reads, compares and programs them.
#pragma once

#include <array>
#include <string>
#include <vector>

struct RadioSettings {
    int serialBaud = 0;                     // a rate of kSerialRates
    int channel = 0;                        // 1-8
    std::array<double, 8> frequenciesMhz{}; // channel 1 first
    int airBaud = 0;                        // 9600 or 19200
};

// Field names, as a profile names them.
std::string FrequencyFieldName(int channel); // "frequencies_mhz/channel_<n>"
// A serial rate's place in the dialog's lists of rates (9600 for any other).
int SerialBaudIndex(int serialBaud);

inline constexpr const char* kSerialBaudField = "serial_baud";
inline constexpr const char* kChannelField = "channel";
inline constexpr const char* kAirBaudField = "air_baud";

// Empty when the settings can be programmed as they are; otherwise one line
// naming the field and what is wrong with it.
std::string ValidateSettings(const RadioSettings& settings);

struct SettingChange {
    std::string field;
    std::string from; // as text
    std::string to;
};
// Every field whose value differs, in profile order.
std::vector<SettingChange> Differences(const RadioSettings& from, const RadioSettings& to);
std::string FormatMhz(double mhz); // "%.4f", as the dialog shows a frequency
