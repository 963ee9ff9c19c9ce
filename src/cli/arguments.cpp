/*
 * Turns the words of a command line into an Arguments value and writes the help, both from the
 * same two tables of options and commands. ParseArguments first sorts the words from the options,
 * then looks up the command, and only then checks the options against it, so options may stand
 * before the command. It stops at the first mistake and leaves its text in error. Values stay text
 * here; nothing checks that a number is one or lies in range.
 */
#include "cli/arguments.h"

#include "radio/serial_rates.h"

#include <algorithm>

namespace
{

const char* const kBatchOptions[] = {"--all", "--baud", "--json", "--quiet"};

// The batch options, then the command's own; the order is also that of the command's help.
// With({"--snap"}) gives five options, With({}, false) three, without --all, for a command that
// takes a single port. The comparison needs std::string, since comparing two const char* would
// compare addresses.
std::vector<const char*> With(std::initializer_list<const char*> extra, bool all = true)
{
    std::vector<const char*> options;
    for (const char* o : kBatchOptions)
        if (all || std::string(o) != "--all") options.push_back(o);
    options.insert(options.end(), extra);
    return options;
}

const OptionSpec* FindOption(const std::string& name)
{
    for (const OptionSpec& o : Options())
        if (name == o.name) return &o;
    return nullptr;
}

bool Takes(const CommandSpec& command, const std::string& option)
{
    return std::any_of(command.options.begin(), command.options.end(),
                       [&](const char* o) { return option == o; });
}

// Text that already fills the width still gets one space, so that an option never runs into its
// help.
std::string Padded(std::string text, size_t width)
{
    text.append(text.size() < width ? width - text.size() : 1, ' ');
    return text;
}

std::string OptionLine(const OptionSpec& o)
{
    std::string left = std::string("  ") + o.name + (o.value ? std::string(" ") + o.value : "");
    // Column 20 is where help starts: "  --baud B" has 10 characters and gets 10 spaces. Further
    // lines of a help text in Options() carry their own 20 spaces to line up with it.
    return Padded(left, 20) + o.help + "\n";
}

// Repeats the numbers of the kExit constants as text, so a change to one needs the other.
const char* const kExitStatuses = "Exit status:\n"
                                  "  0    success; diff: every radio equals the profile\n"
                                  "  1    diff: a radio differs from the profile\n"
                                  "  2    a wrong command line or profile (nothing was sent)\n"
                                  "  3    a radio failed or could not be reached, or a device went away\n"
                                  "  130  interrupted (SIGINT or SIGTERM); every radio's line is printed\n";

} // namespace

const std::vector<OptionSpec>& Options()
{
    // Built on the first call and kept until the program ends, so the pointers FindOption returns
    // stay valid. An option takes a value exactly when its second field is not null.
    static const std::vector<OptionSpec> options = {
        {"--all", nullptr, "instead of ports: every port there is"},
        {"--baud", "B", SerialRateList() + ": the radio's serial rate, not scanned for;\n"
                        "                    monitor: the port's rate (default 9600)"},
        {"--json", nullptr, "one JSON object per line instead of text"},
        {"--quiet", nullptr, "no progress display on standard error"},
        {"--snap", nullptr, "program a frequency off the 25 kHz grid as the dialog would\n"
                            "                    (brought down to the grid) instead of refusing the profile"},
        {"--hex", nullptr, "show received bytes as hex pairs"},
        {"--send-hex", nullptr, "input lines are hex pairs (\"55 AA 03 24 00 00 27\")"},
        {"--timestamps", nullptr, "the time of day (UTC) before each line"},
        {"--eol", "E", "none, cr, lf or crlf: added to each text line sent (default none)"},
        {"--log", "FILE", "append the lines to FILE too (reopened on SIGHUP)"},
        {"--log-max-mb", "N", "rotate the log to FILE.1 when it reaches N MiB"},
        {"--send-file", "FILE", "send FILE's bytes once the port is open"},
        {"--count", "N", "linktest: frames per direction (default 100)"},
        {"--size", "BYTES", "linktest: bytes per frame, 30-1024 (default 32)"},
        {"--interval", "MS", "linktest: milliseconds between frames (default 100)"},
        {"--both", nullptr, "linktest: B sends to A as well"},
        {"--help", nullptr, "this text (-h)"},
        {"--version", nullptr, "the version (-v)"},
    };
    return options;
}

const std::vector<CommandSpec>& Commands()
{
    // Each option named here must also be in Options(), because CommandUsage dereferences what
    // FindOption returns for it. --help and --version are not listed, as ParseArguments handles
    // them before it looks at the command. Arguments::command points into this vector.
    static const std::vector<CommandSpec> commands = {
        {"ports", "ports",
         "every COMn with its device and, for a USB adapter, vendor:product, names and serial\n",
         {"--json"}},
        {"read", "read COMn|PATH...|--all",
         "find the rate, check the link, read the channel, the eight frequencies and the air\n"
         "baud rate of each radio: a table, or one JSON object per radio\n",
         With({})},
        {"save", "save COMn|PATH FILE|-",
         "read one radio and write its settings as a profile (- : standard output); a\n"
         "frequency off the 25 kHz grid is written as the radio holds it, with a warning\n",
         With({}, false)},
        {"apply", "apply FILE|- COMn|PATH...|--all",
         "check the profile (- : standard input; nothing is sent when it is wrong), program\n"
         "what differs, read back; prints each setting before -> after\n",
         With({"--snap"})},
        {"diff", "diff FILE|- COMn|PATH...|--all",
         "read each radio and show where it differs from the profile\n",
         With({})},
        {"monitor", "monitor COMn|PATH [--baud B]",
         "a terminal: each frame (ended by a 50 ms pause) on a line with its time, gap and\n"
         "direction; each line of standard input is sent, as text or hex pairs\n",
         {"--baud", "--hex", "--send-hex", "--timestamps", "--json", "--eol", "--log", "--log-max-mb",
          "--send-file"}},
        {"linktest", "linktest A B [--count N] [--size BYTES] [--interval MS] [--both]",
         "read both radios, then send numbered test frames from A to B over the air and count\n"
         "what arrives: lost, corrupted, duplicated, out of order, latency, throughput; radios\n"
         "on different channel frequencies or air baud rates are refused, nothing is sent\n",
         {"--count", "--size", "--interval", "--both", "--baud", "--json", "--quiet"}},
    };
    return commands;
}

const CommandSpec* FindCommand(const std::string& name)
{
    for (const CommandSpec& c : Commands())
        if (name == c.name) return &c;
    return nullptr;
}

std::string Arguments::Value(const std::string& name) const
{
    auto it = values.find(name);
    return it == values.end() ? std::string() : it->second;
}

Arguments ParseArguments(const std::vector<std::string>& args)
{
    Arguments a;
    std::vector<std::string> words;
    std::vector<std::pair<std::string, std::string>> given; // options, checked once the command is known
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty argument are words, and after "--" so is everything: "-- --json"
        // gives the word --json. The test for empty comes before arg[0] is read.
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            words.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            a.help = true;
            continue;
        }
        if (arg == "-v" || arg == "--version") {
            a.version = true;
            continue;
        }
        const size_t eq = arg.find('=');
        // Without '=' eq is npos and the name is the whole argument. "--baud=19200" splits at 6
        // into --baud and 19200; only the first '=' counts, so "--log=a=b" has the value a=b.
        const std::string name = arg.substr(0, eq);
        const OptionSpec* option = name.rfind("--", 0) == 0 ? FindOption(name) : nullptr;
        if (!option) {
            a.error = "unknown option " + name;
            return a;
        }
        std::string value;
        if (option->value) {
            if (eq != std::string::npos)
                value = arg.substr(eq + 1);
            else if (i + 1 < args.size())
                value = args[++i];
            else {
                a.error = name + " needs a value (" + option->value + ")";
                return a;
            }
        } else if (eq != std::string::npos) {
            a.error = name + " takes no value";
            return a;
        }
        given.emplace_back(name, value);
    }
    if (!words.empty()) {
        // The first word is the command wherever it stands: "--json read COM3" gives read with the
        // one word COM3.
        a.command = FindCommand(words.front());
        if (!a.command) {
            a.error = "unknown command \"" + words.front() + "\"";
            return a;
        }
        a.words.assign(words.begin() + 1, words.end());
    }
    for (const auto& [name, value] : given) {
        // Without a command there is nothing to check against; the test for "no command" below
        // deals with that case.
        if (a.command && !Takes(*a.command, name)) {
            a.error = name + " is not an option of " + a.command->name;
            return a;
        }
        // FindOption cannot return null here, because only names it found went into given. A
        // repeated option with a value keeps the last one: --baud 9600 --baud 19200 leaves 19200.
        if (FindOption(name)->value)
            a.values[name] = value;
        else
            a.flags.insert(name);
    }
    // Options alone are an error unless help or version was asked for. An empty command line gives
    // no error, only a null command, which the caller must test for.
    if (!a.command && !given.empty() && !a.help && !a.version) a.error = "no command";
    return a;
}

std::string CommandUsage(const CommandSpec& command)
{
    std::string text = std::string("usage: k360ctl ") + command.synopsis + " [OPTIONS]\n" + command.help;
    text += "\nOptions:\n";
    for (const char* name : command.options)
        text += OptionLine(*FindOption(name));
    // --help is added by hand because no command's list names it.
    text += OptionLine(*FindOption("--help"));
    text += std::string("\n") + kExitStatuses;
    return text;
}

std::string Usage()
{
    std::string text = "usage: k360ctl COMMAND [ARGUMENTS] [OPTIONS]\n"
                       "Reads, saves, programs and compares the settings of K360 data radios, one radio\n"
                       "or many at once, through the same procedures as the k360 dialog.\n"
                       "\nCommands (k360ctl COMMAND --help tells more):\n";
    for (const CommandSpec& c : Commands()) {
        text += "  " + std::string(c.synopsis) + "\n";
        std::string help = c.help;
        // Indents each line of the command's help by six spaces. A final newline puts start at
        // help.size() and ends the loop without an empty line; a last line without one is taken
        // whole, since npos - start is more than what is left.
        for (size_t start = 0; start < help.size();) {
            const size_t end = help.find('\n', start);
            text += "      " + help.substr(start, end - start) + "\n";
            start = end == std::string::npos ? help.size() : end + 1;
        }
    }
    text += "\nOptions:\n";
    for (const OptionSpec& o : Options())
        text += OptionLine(o);
    text += "\nA port is COMn (the dialog's names: links in $XDG_CONFIG_HOME/k360/ports/ and the\n"
            "machine's serial devices) or a device path; only terminals are opened.\n"
            "Several ports are worked on at the same time; each gets one result line, then a\n"
            "summary.\n\n";
    text += kExitStatuses;
    // The help texts of the fields are aligned by hand, and the serial rates come from the same
    // list as in --baud.
    text += "\nProfile (an INI text; every field is required):\n"
            "  [radio]\n"
            "  serial_baud=9600            " + SerialRateList() + "\n" +
            "  channel=1                   1-8\n"
            "  air_baud=9600               9600 or 19200\n"
            "  [frequencies_mhz]\n"
            "  channel_1=463.1250          450-470 MHz, on the 25 kHz grid; channel_1 ... channel_8\n";
    return text;
}
