// The settings of one radio as k360ctl reads, compares and programs them.
#pragma once

#include <array>
#include <optional>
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

// A frequency between the 25 kHz channels (the radio's field has 12.5 kHz
// steps, and a radio may hold one): programming brings it down to the grid.
enum class OffGrid { Refuse, Allow };
// Empty when the settings can be programmed (offGrid Refuse) or compared
// (Allow) as they are; otherwise every field that is wrong and what is wrong
// with it, "; " between them.
std::string ValidateSettings(const RadioSettings& settings, OffGrid offGrid = OffGrid::Refuse);
// One note for each frequency off the grid.
std::vector<std::string> OffGridFrequencies(const RadioSettings& settings);
// Each frequency brought down to the grid, as the dialog programs it.
void SnapToGrid(RadioSettings& settings);

struct SettingChange {
    std::string field;
    std::string from; // as text
    std::string to;
};
// Every field whose value differs, in profile order.
std::vector<SettingChange> Differences(const RadioSettings& from, const RadioSettings& to);
std::string FormatMhz(double mhz); // "%.4f", as the dialog shows a frequency

// What a radio is known to hold, field by field; empty where it is not known
// (a request sent whose acknowledgement never came, a read that failed).
struct KnownSettings {
    std::optional<int> serialBaud;
    std::optional<int> channel;
    std::array<std::optional<double>, 8> frequenciesMhz{};
    std::optional<int> airBaud;

    static KnownSettings From(const RadioSettings& s);
};

// One setting an apply meant to change or did change.
struct AppliedSetting {
    enum class Holds { Profile, Old, Unknown };
    std::string field;
    std::string before; // as read at the start
    std::string after;  // as known now; "?" when unknown
    Holds holds = Holds::Unknown;
};
// Every field whose value differs between `before` and the profile, or
// between `before` and what the radio is known to hold now, in profile order.
std::vector<AppliedSetting> AppliedSettings(const RadioSettings& before, const KnownSettings& now,
                                            const RadioSettings& profile);
const char* HoldsWord(AppliedSetting::Holds holds); // "profile", "old", "unknown"
