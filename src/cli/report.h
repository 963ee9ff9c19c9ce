// What k360ctl prints about a radio: its settings as a table row or as JSON,
// and the result lines of a batch.
#pragma once

#include "cli/radio_settings.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using Json = nlohmann::ordered_json; // keys in the order written

std::string SettingsTableHeader();
std::string SettingsTableRow(const std::string& port, const RadioSettings& s);
// "serial_baud", "channel", "frequencies_mhz": [8], "air_baud", added to `o`.
void AddSettingsJson(Json& o, const RadioSettings& s);
// [{"field", "before", "after", "holds"}]: values as numbers, an unknown one null.
Json AppliedJson(const std::vector<AppliedSetting>& applied);
// [{"field", "radio", "profile"}]
Json DifferencesJson(const std::vector<SettingChange>& radioToProfile);
// One line of compact JSON (UTF-8; a byte that is no UTF-8 becomes U+FFFD).
std::string JsonLine(const Json& o);

// "field from -> to; ..." with "(still old)" or "(unknown)" where the radio
// does not hold the profile's value; "unchanged" when none.
std::string AppliedText(const std::vector<AppliedSetting>& applied);
// "field radio X, profile Y; ..."
std::string DifferencesText(const std::vector<SettingChange>& radioToProfile);
// A result line: port, a word, details.
std::string ResultLine(const std::string& port, const std::string& word, const std::string& details);
