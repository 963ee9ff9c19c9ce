// What k360ctl prints about a radio: its settings as a table row or as one
// JSON object, and the result lines of a batch.
#pragma once

#include "cli/radio_settings.h"

#include <string>
#include <vector>

std::string SettingsTableHeader();
std::string SettingsTableRow(const std::string& port, const RadioSettings& s);
// {"port", "serial_baud", "channel", "frequencies_mhz": [8], "air_baud"}, one line.
std::string SettingsJson(const std::string& port, const RadioSettings& s);
// {"port", "error"}, one line.
std::string FailureJson(const std::string& port, const std::string& failure);
// "field from -> to; ..." or "unchanged".
std::string ChangesText(const std::vector<SettingChange>& changes);
// "field radio X, profile Y; ..."
std::string DifferencesText(const std::vector<SettingChange>& radioToProfile);
// A result line: port, a word, details.
std::string ResultLine(const std::string& port, const std::string& word, const std::string& details);
