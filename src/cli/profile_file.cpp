/*
 * Reads a radio's settings from an INI text and writes them back. Loading goes on past the first
 * error: each check adds its finding to one Problems text, and the caller's settings are replaced
 * only when that text stays empty. Saving starts from the file already there, so only the values
 * change. The section and key names used by both directions come from the same constants and
 * FrequencyField, which keeps a saved profile loadable.
 */
#include "cli/profile_file.h"

#include "platform/encoding.h"
#include "platform/ini_file.h"
#include "platform/text.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <iostream>
#include <set>

namespace
{

constexpr const char* kRadioSection = "radio";
constexpr const char* kFrequencySection = "frequencies_mhz";

struct Field {
    std::string section, key;
};

Field FrequencyField(int channel)
{
    return {kFrequencySection, "channel_" + std::to_string(channel)};
}

std::string Named(const Field& f)
{
    return f.section + "/" + f.key;
}

// Names in the "section/key" form that LoadProfile builds for each entry; a new field must be
// added here too, or it is reported as unknown.
std::set<std::string> KnownFields()
{
    std::set<std::string> names;
    for (const char* key : {kSerialBaudField, kChannelField, kAirBaudField})
        names.insert(Named({kRadioSection, key}));
    for (int k = 1; k <= 8; ++k)
        names.insert(Named(FrequencyField(k)));
    return names;
}

std::string AtLine(const IniEntry& e, const std::string& what)
{
    return "line " + std::to_string(e.line) + ": " + what;
}

// Every problem of one profile, in one line.
class Problems
{
  public:
    void Add(const std::string& what) { m_text += (m_text.empty() ? "" : "; ") + what; }
    const std::string& Text() const { return m_text; }

  private:
    std::string m_text;
};

// Null means the field is missing and already reported, so callers just return.
const IniEntry* Value(const IniText& ini, const Field& f, Problems& problems)
{
    const IniEntry* e = ini.Find(f.section, f.key);
    if (e == nullptr) problems.Add(Named(f) + ": missing");
    return e;
}

void IntValue(const IniText& ini, const Field& f, int& out, Problems& problems)
{
    const IniEntry* e = Value(ini, f, problems);
    if (e == nullptr) return;
    const char* begin = e->value.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old error would otherwise spoil a
    // good number.
    errno = 0;
    const long v = std::strtol(begin, &end, 10);
    // Each test catches its own case: an empty value leaves end at the terminator and passes the
    // second test; "96x" stops at the x; 3000000000 fits a 64-bit long but not an int. On failure
    // out is left alone.
    if (e->value.empty() || *end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX) {
        problems.Add(AtLine(*e, Named(f) + ": \"" + e->value + "\" is not a whole number"));
        return;
    }
    out = static_cast<int>(v);
}

// Decimal notation with a point, whatever the user's locale.
bool ParseMhz(const std::string& text, double& out)
{
    size_t i = 0, digits = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            ++digits;
    // At least one digit, and nothing left over: "463.1250", "5." and ".5" pass; ".", "4,5" and
    // "1e3" do not.
    if (digits == 0 || i != text.size()) return false;
    out = AtoF(Text(text));
    return true;
}

void MhzValue(const IniText& ini, const Field& f, double& out, Problems& problems)
{
    const IniEntry* e = Value(ini, f, problems);
    if (e == nullptr) return;
    if (!ParseMhz(e->value, out))
        problems.Add(AtLine(*e, Named(f) + ": \"" + e->value + "\" is not a frequency in MHz"));
}

// The whole of standard input, line by line (CR LF or LF).
std::vector<std::string> StandardInputLines()
{
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

} // namespace

std::string LoadProfile(const std::string& path, RadioSettings& out)
{
    IniText ini;
    if (path == kStandardStream) {
        ini = IniText::FromLines(StandardInputLines());
    } else {
        switch (LoadIniFile(path, ini)) {
        case IniLoad::Missing:
            return "no such file";
        case IniLoad::Unreadable:
            return "cannot be read";
        case IniLoad::Read:
            break;
        }
    }
    // Checked before the fields, so the user gets this one reason and not a list of missing
    // fields.
    if (ini.IsUtf16()) return "a UTF-16 text; save the profile as UTF-8 or ANSI (CP936)";

    Problems problems;
    for (const IniProblem& p : ini.Problems())
        problems.Add(p.what);
    const std::set<std::string> known = KnownFields();
    // An entry above the first section has no section name and is reported by its key alone.
    for (const IniEntry& e : ini.Entries())
        if (const std::string name = e.section.empty() ? e.key : e.section + "/" + e.key; !known.contains(name))
            problems.Add(AtLine(e, name + ": unknown field"));

    // Filled apart from out, so a profile with any problem leaves the caller's settings as they
    // were.
    RadioSettings r;
    IntValue(ini, {kRadioSection, kSerialBaudField}, r.serialBaud, problems);
    IntValue(ini, {kRadioSection, kChannelField}, r.channel, problems);
    IntValue(ini, {kRadioSection, kAirBaudField}, r.airBaud, problems);
    // Channels count from 1 and the array from 0: channel_8 goes to index 7.
    for (int k = 1; k <= 8; ++k)
        MhzValue(ini, FrequencyField(k), r.frequenciesMhz[static_cast<size_t>(k - 1)], problems);
    if (!problems.Text().empty()) return problems.Text();
    out = r;
    return {};
}

std::string SaveProfile(const std::string& path, const RadioSettings& settings)
{
    // A profile saved over keeps its comments and its order.
    IniText ini;
    // The order matters: for "-" no file is looked for, and IsUtf16 is asked only of a text that
    // was read. A missing, unreadable or UTF-16 file means starting from an empty text.
    if (path == kStandardStream || LoadIniFile(path, ini) != IniLoad::Read || ini.IsUtf16()) ini = IniText{};
    ini.Set(kRadioSection, kSerialBaudField, std::to_string(settings.serialBaud));
    ini.Set(kRadioSection, kChannelField, std::to_string(settings.channel));
    ini.Set(kRadioSection, kAirBaudField, std::to_string(settings.airBaud));
    for (int k = 1; k <= 8; ++k) {
        const Field f = FrequencyField(k);
        ini.Set(f.section, f.key, FormatMhz(settings.frequenciesMhz[static_cast<size_t>(k - 1)]));
    }
    if (path == kStandardStream) {
        const std::string bytes = ini.Bytes();
        // A full disk or closed pipe may show only when the buffer is written out, so the flush is
        // part of the test.
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
            return "cannot be written";
        return {};
    }
    FileFailure failure = FileFailure::None;
    std::string reason;
    if (!SaveIniFile(path, ini, &failure, &reason)) return FileFailureWords(failure, reason);
    return {};
}

std::string FileFailureWords(FileFailure failure, const std::string& systemReason)
{
    // Worded apart from the other failures because here the target was not touched, and the
    // system's reason adds nothing.
    if (failure == FileFailure::NotAFile) return "not a file (a device, a FIFO or a folder is there); left as it was";
    return "cannot be written (" + Cp936ToUtf8(systemReason) + ")";
}
