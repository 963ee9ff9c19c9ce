// Screens of chosen sizes for runs without a display: Qt's offscreen
// platform reads them from a configuration file, side by side, the first one
// primary. Used before the application object exists.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ScreenSize {
    int width = 0, height = 0;
};

// "WIDTHxHEIGHT", e.g. "1366x768"; false for anything else.
bool ParseScreenSize(std::string_view text, ScreenSize& out);
// Writes the configuration to `path` and returns the platform to ask for,
// "offscreen:configfile=PATH"; empty when the file cannot be written.
std::string OffscreenPlatformWith(const std::vector<ScreenSize>& screens, const std::string& path);
