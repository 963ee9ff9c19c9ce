/*
 * Checks, snaps, compares and words one radio's settings, working only on values passed in and
 * keeping no state between calls. Two frequencies count as equal by one shared tolerance, so
 * validation, snapping notes, differences and the apply report agree on what has changed.
 * RadioSession takes the differences to decide whether to program frequencies and to judge the
 * read-back, then builds its apply report from the values before, known now and wanted. The
 * results are text, made with the same formatting that fills the dialog's frequency fields.
 */
#include "cli/radio_settings.h"

#include "radio/frames.h"
#include "radio/serial_rates.h"

#include <cmath>
#include <cstdio>

namespace
{

// Frequencies are shown to four decimals and decoded in 12.5 kHz steps.
constexpr double kSameMhz = 0.00005;

// The tolerance is half of the last decimal shown: 450.02504 equals 450.0250, while 450.0251 does
// not. Neighbouring 12.5 kHz steps are 0.0125 apart and stay distinct. A NaN equals nothing,
// itself included.
bool SameMhz(double a, double b)
{
    return std::fabs(a - b) < kSameMhz;
}

void Compare(std::vector<SettingChange>& out, const char* field, int from, int to)
{
    if (from != to) out.push_back({field, std::to_string(from), std::to_string(to)});
}

} // namespace

// The channel counts from 1. RadioSession recognises a frequency change by the part up to the
// slash, so that prefix must stay as it is.
std::string FrequencyFieldName(int channel)
{
    return "frequencies_mhz/channel_" + std::to_string(channel);
}

std::string FormatMhz(double mhz)
{
    // snprintf cuts a text that would not fit, so an absurdly large value is shortened and cannot
    // overrun the buffer.
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", mhz);
    return text;
}

// An unknown rate gives index 0, so this result cannot tell whether a rate is valid;
// ValidateSettings asks SerialRateIndex for that.
int SerialBaudIndex(int serialBaud)
{
    const int index = SerialRateIndex(serialBaud);
    return index >= 0 ? index : 0;
}

std::string ValidateSettings(const RadioSettings& s, OffGrid offGrid)
{
    std::string problems;
    auto add = [&problems](const std::string& what) { problems += (problems.empty() ? "" : "; ") + what; };
    if (SerialRateIndex(s.serialBaud) < 0)
        add(std::string(kSerialBaudField) + ": " + std::to_string(s.serialBaud) +
            " is not a serial baud rate of the radio (" + SerialRateList() + ")");
    if (s.channel < 1 || s.channel > 8)
        add(std::string(kChannelField) + ": " + std::to_string(s.channel) + " is not a channel (1-8)");
    if (s.airBaud != 9600 && s.airBaud != 19200)
        add(std::string(kAirBaudField) + ": " + std::to_string(s.airBaud) +
            " is not an air baud rate of the radio (9600 or 19200)");
    for (int k = 1; k <= 8; ++k) {
        const double mhz = s.frequenciesMhz[static_cast<size_t>(k - 1)];
        if (!InBand(mhz)) {
            add(FrequencyFieldName(k) + ": " + FormatMhz(mhz) + " MHz is outside 450-470 MHz");
            // An out-of-band value gets one complaint only; its place on the grid is not looked
            // at.
            continue;
        }
        // The radio would be programmed with the value brought down to the
        // grid, and the read-back could never equal the profile.
        const double snapped = EncodeFrequencyField(mhz).snappedMhz;
        if (offGrid == OffGrid::Refuse && !SameMhz(snapped, mhz))
            add(FrequencyFieldName(k) + ": " + FormatMhz(mhz) +
                " MHz is not on the 25 kHz channel grid (the radio would hold " + FormatMhz(snapped) +
                "; --snap programs that)");
    }
    return problems;
}

std::vector<std::string> OffGridFrequencies(const RadioSettings& s)
{
    std::vector<std::string> notes;
    for (int k = 1; k <= 8; ++k) {
        const double mhz = s.frequenciesMhz[static_cast<size_t>(k - 1)];
        const double snapped = EncodeFrequencyField(mhz).snappedMhz;
        // Out-of-band values get no note here; ValidateSettings reports them.
        if (InBand(mhz) && !SameMhz(snapped, mhz))
            notes.push_back(FrequencyFieldName(k) + ": " + FormatMhz(mhz) + " MHz is off the 25 kHz grid (on it: " +
                            FormatMhz(snapped) + ")");
    }
    return notes;
}

void SnapToGrid(RadioSettings& s)
{
    // An out-of-band value stays untouched, so a later validation still names the number that was
    // given.
    for (double& mhz : s.frequenciesMhz)
        if (InBand(mhz)) mhz = EncodeFrequencyField(mhz).snappedMhz;
}

std::vector<SettingChange> Differences(const RadioSettings& from, const RadioSettings& to)
{
    std::vector<SettingChange> out;
    Compare(out, kSerialBaudField, from.serialBaud, to.serialBaud);
    Compare(out, kChannelField, from.channel, to.channel);
    Compare(out, kAirBaudField, from.airBaud, to.airBaud);
    for (int k = 1; k <= 8; ++k) {
        const double a = from.frequenciesMhz[static_cast<size_t>(k - 1)];
        const double b = to.frequenciesMhz[static_cast<size_t>(k - 1)];
        if (!SameMhz(a, b)) out.push_back({FrequencyFieldName(k), FormatMhz(a), FormatMhz(b)});
    }
    return out;
}

KnownSettings KnownSettings::From(const RadioSettings& s)
{
    KnownSettings k;
    k.serialBaud = s.serialBaud;
    k.channel = s.channel;
    k.airBaud = s.airBaud;
    for (size_t i = 0; i < 8; ++i)
        k.frequenciesMhz[i] = s.frequenciesMhz[i];
    return k;
}

namespace
{

// Adds at most one entry. With before 3 and profile 5, a known 5 gives Profile, a known 3 gives
// Old, and no known value gives "?" with Unknown.
template <typename T>
void AddApplied(std::vector<AppliedSetting>& out, const std::string& field, T before, const std::optional<T>& now,
                T profile, bool (*same)(T, T), std::string (*text)(T))
{
    // A request whose answer never came leaves the old value or the new one:
    // where they are the same, that is what the radio holds.
    if (same(before, profile) && (!now || same(*now, before))) return;
    AppliedSetting a;
    a.field = field;
    a.before = text(before);
    a.after = now ? text(*now) : "?";
    // Unknown also covers a known value that matches neither side: before 3, profile 5, now 4
    // shows "4" as after, yet holds Unknown.
    a.holds = !now                   ? AppliedSetting::Holds::Unknown
              : same(*now, profile) ? AppliedSetting::Holds::Profile
              : same(*now, before)  ? AppliedSetting::Holds::Old
                                    : AppliedSetting::Holds::Unknown;
    out.push_back(a);
}

bool SameInt(int a, int b)
{
    return a == b;
}

std::string IntText(int v)
{
    return std::to_string(v);
}

} // namespace

std::vector<AppliedSetting> AppliedSettings(const RadioSettings& before, const KnownSettings& now,
                                            const RadioSettings& profile)
{
    std::vector<AppliedSetting> out;
    AddApplied<int>(out, kSerialBaudField, before.serialBaud, now.serialBaud, profile.serialBaud, SameInt, IntText);
    AddApplied<int>(out, kChannelField, before.channel, now.channel, profile.channel, SameInt, IntText);
    AddApplied<int>(out, kAirBaudField, before.airBaud, now.airBaud, profile.airBaud, SameInt, IntText);
    for (int k = 1; k <= 8; ++k) {
        const size_t i = static_cast<size_t>(k - 1);
        // Comparing with SameMhz keeps mere rounding noise out of the report.
        AddApplied<double>(out, FrequencyFieldName(k), before.frequenciesMhz[i], now.frequenciesMhz[i],
                           profile.frequenciesMhz[i], SameMhz, FormatMhz);
    }
    return out;
}

const char* HoldsWord(AppliedSetting::Holds holds)
{
    switch (holds) {
    case AppliedSetting::Holds::Profile:
        return "profile";
    case AppliedSetting::Holds::Old:
        return "old";
    default:
        return "unknown";
    }
}
