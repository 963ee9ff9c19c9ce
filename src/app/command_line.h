// The k360 program's command line: what it takes and the texts of --help
// and --version. The dialog takes from it only the port to open at start.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct ProgramOptions {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    std::string screenshot; // --screenshot FILE: save the dialog there once shown, then close
    std::string port;       // PORT: COMn or a device path, opened at start
    std::string error;      // for Action::Error: what was wrong, with a hint
};

// Parses argv[1..].
ProgramOptions ParseProgramOptions(const std::vector<std::string>& args);
std::string ProgramUsage();
// "k360 1.0.0.1": the build's project version.
std::string ProgramVersion(const char* program);
// What --help, --version and a wrong command line do before any window:
// prints (usage for --help) and gives the exit code; none when the dialog runs.
std::optional<int> AnswerWithoutWindow(const ProgramOptions& options, const std::string& usage);
