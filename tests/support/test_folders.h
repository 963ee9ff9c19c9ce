// Temporary folders and environment variables for tests, on every platform.
#pragma once

#include <string>
#include <system_error>

// The variable whose folder holds the data folder "k360": XDG_CONFIG_HOME on
// Linux, APPDATA on Windows.
extern const char* const kConfigHomeVariable;

// A new, empty folder under base whose name starts with prefix; empty on
// failure, and why in *why when given.
std::string MakeTempFolder(const std::string& base, const std::string& prefix, std::error_code* why = nullptr);
void SetEnvironment(const char* name, const std::string& value);
void UnsetEnvironment(const char* name);
