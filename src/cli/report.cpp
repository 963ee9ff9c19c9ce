/*
 * Formats radio settings and setting changes as text for a table, as result lines and as JSON. The
 * functions keep no state and print nothing: each returns its result or adds to the caller's
 * object. Table rows and result lines share Pad for their columns, so the header and the rows must
 * use the same widths. The change lists hold values as text, which FieldValue turns back into
 * numbers or null for JSON.
 */
#include "cli/report.h"

#include <cstdlib>

namespace
{

std::string Pad(std::string text, size_t width)
{
    // Text as wide as its column or wider still gets one space, so columns never run together:
    // "port" at width 7 gets three spaces, an eight-character name gets one.
    text.append(text.size() < width ? width - text.size() : 1, ' ');
    return text;
}

// A field's value as JSON: MHz as a number with its four decimals, rates and
// channels as whole numbers, "?" (unknown) as null.
Json FieldValue(const std::string& field, const std::string& text)
{
    if (text == "?") return nullptr;
    // rfind from position 0 can match only at the start, so this tests for the prefix.
    if (field.rfind("frequencies_mhz/", 0) == 0) return std::strtod(text.c_str(), nullptr);
    return std::atoi(text.c_str());
}

} // namespace

std::string SettingsTableHeader()
{
    return Pad("port", 7) + Pad("serial_baud", 13) + Pad("channel", 9) + Pad("air_baud", 10) +
           "frequencies_mhz";
}

std::string SettingsTableRow(const std::string& port, const RadioSettings& s)
{
    std::string row = Pad(port, 7) + Pad(std::to_string(s.serialBaud), 13) +
                      Pad(std::to_string(s.channel), 9) + Pad(std::to_string(s.airBaud), 10);
    for (size_t i = 0; i < s.frequenciesMhz.size(); ++i)
        row += (i == 0 ? "" : " ") + FormatMhz(s.frequenciesMhz[i]);
    return row;
}

void AddSettingsJson(Json& o, const RadioSettings& s)
{
    o["serial_baud"] = s.serialBaud;
    o["channel"] = s.channel;
    Json mhz = Json::array();
    for (double f : s.frequenciesMhz)
        mhz.push_back(f);
    o["frequencies_mhz"] = mhz;
    o["air_baud"] = s.airBaud;
}

Json AppliedJson(const std::vector<AppliedSetting>& applied)
{
    Json list = Json::array();
    for (const AppliedSetting& a : applied)
        list.push_back({{"field", a.field},
                        {"before", FieldValue(a.field, a.before)},
                        {"after", FieldValue(a.field, a.after)},
                        {"holds", HoldsWord(a.holds)}});
    return list;
}

Json DifferencesJson(const std::vector<SettingChange>& changes)
{
    Json list = Json::array();
    for (const SettingChange& c : changes)
        list.push_back(
            {{"field", c.field}, {"radio", FieldValue(c.field, c.from)}, {"profile", FieldValue(c.field, c.to)}});
    return list;
}

std::string JsonLine(const Json& o)
{
    // An indent of -1 keeps the object on one line. With the library's default error handler a
    // byte that is not UTF-8 would throw instead.
    return o.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string AppliedText(const std::vector<AppliedSetting>& applied)
{
    if (applied.empty()) return "unchanged";
    std::string text;
    for (const AppliedSetting& a : applied) {
        text += (text.empty() ? "" : "; ") + a.field + " " + a.before + " -> " + a.after;
        if (a.holds == AppliedSetting::Holds::Old) text += " (still old)";
        if (a.holds == AppliedSetting::Holds::Unknown) text += " (unknown)";
    }
    return text;
}

std::string DifferencesText(const std::vector<SettingChange>& changes)
{
    // Stays empty without changes, and ResultLine then prints no details.
    std::string text;
    for (const SettingChange& c : changes)
        text += (text.empty() ? "" : "; ") + c.field + " radio " + c.from + ", profile " + c.to;
    return text;
}

std::string ResultLine(const std::string& port, const std::string& word, const std::string& details)
{
    // Without details the word is left unpadded, so the line has no trailing spaces.
    return details.empty() ? Pad(port, 7) + word : Pad(port, 7) + Pad(word, 9) + details;
}
