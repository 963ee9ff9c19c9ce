// Temporary folders and environment variables for tests, on every platform.
#pragma once

#include <string>

// The variable whose folder holds the data folder "k360": XDG_CONFIG_HOME on
// Linux, APPDATA on Windows.
extern const char* const kConfigHomeVariable;

// A new, empty folder under base whose name starts with prefix; empty on failure.
std::string MakeTempFolder(const std::string& base, const std::string& prefix);
void SetEnvironment(const char* name, const std::string& value);
void UnsetEnvironment(const char* name);
