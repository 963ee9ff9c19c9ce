// The profile: a radio's settings in a small INI text a person can write.
//
//     [radio]
//     serial_baud=9600
//     channel=1
//     air_baud=9600
//
//     [frequencies_mhz]
//     channel_1=463.1250
//     ...
//     channel_8=466.6250
//
// Every field is required, once, and no other field is taken. Read and
// written with the project's INI reader (platform/ini_file.h): saving over a
// profile keeps its comments and its order.
#pragma once

#include "cli/radio_settings.h"

#include <string>

// Empty when the file was read; otherwise one line naming the file, or every
// field that is wrong with its line number ("line 9: radio/power: unknown
// field; ..."). The values are not validated here.
std::string LoadProfile(const std::string& path, RadioSettings& out);
// Empty when written; otherwise what went wrong.
std::string SaveProfile(const std::string& path, const RadioSettings& settings);
