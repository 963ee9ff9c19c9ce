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
#include "platform/file_calls.h"

#include <string>

// "-": the profile is read from standard input, or written to standard output.
inline constexpr const char* kStandardStream = "-";

// Empty when the file was read; otherwise what is wrong with the file ("no
// such file"), or every field that is wrong with its line number ("line 9:
// radio/power: unknown field; ..."); the caller names the file. The values
// are not validated here.
std::string LoadProfile(const std::string& path, RadioSettings& out);
// Empty when written; otherwise what went wrong (the file is not named).
// A missing folder is not made.
std::string SaveProfile(const std::string& path, const RadioSettings& settings);
// What k360ctl says of a file it could not write (after "FILE: ").
std::string FileFailureWords(FileFailure failure, const std::string& systemReason);
