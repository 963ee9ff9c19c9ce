// The command line of k360ctl: a command, its words and its options, each
// command taking only the options its table entry names.
//
//     k360ctl apply site-a.ini COM3 /dev/ttyUSB0 --baud 19200 --json
//
// An option's value follows it as the next word or after '='; "--" ends the
// options; "-" is a word (standard input or output).
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct OptionSpec {
    const char* name;  // "--baud"
    const char* value; // the value's name in the help ("B"); nullptr for a flag
    std::string help;
};

struct CommandSpec {
    const char* name;     // "apply"
    const char* synopsis; // "apply FILE|- COMn|PATH... | --all"
    const char* help;     // what it does, lines of the help
    std::vector<const char*> options;
};

const std::vector<OptionSpec>& Options();
const std::vector<CommandSpec>& Commands();
const CommandSpec* FindCommand(const std::string& name);

struct Arguments {
    const CommandSpec* command = nullptr;
    std::vector<std::string> words;                // after the command
    std::map<std::string, std::string> values;     // options with a value, by name
    std::set<std::string> flags;                   // flags given, by name
    bool help = false;                             // -h/--help
    bool version = false;                          // -v/--version
    std::string error;                             // non-empty: what is wrong

    bool Has(const std::string& name) const { return flags.count(name) != 0 || values.count(name) != 0; }
    std::string Value(const std::string& name) const;
};

// argv[1..].
Arguments ParseArguments(const std::vector<std::string>& args);

// The help of the program (exit codes included), or of one command.
std::string Usage();
std::string CommandUsage(const CommandSpec& command);
