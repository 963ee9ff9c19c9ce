// k360ctl: the radio procedures of the k360 dialog, from the command line.
#include "app/command_line.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/linktest_command.h"
#include "radio/serial_rates.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace
{

// Prints the reason with a pointer to the matching help and returns kExitUsage, so int functions
// can return the call itself. Given the read command the hint reads "k360ctl read --help"; with a
// null command it reads "k360ctl --help".
int UsageError(const std::string& why, const CommandSpec* command = nullptr)
{
    std::fprintf(stderr, "k360ctl: %s\n(k360ctl %s--help tells more)\n", why.c_str(),
                 command ? (std::string(command->name) + " ").c_str() : "");
    return kExitUsage;
}

// The whole text has to equal one table entry's text. Nothing is parsed as a number, so anything
// else gives nullopt.
std::optional<int> ParseSerialRate(const std::string& text)
{
    for (const SerialRate& rate : kSerialRates)
        if (text == rate.text) return rate.baud;
    return std::nullopt;
}

// --baud's rate into `baud`, when given; false (with the message) for a rate the radio has not.
bool BaudOption(const Arguments& a, int& baud)
{
    // Without the option `baud` keeps the value the caller put there, which is not an error.
    if (!a.Has("--baud")) return true;
    const std::optional<int> rate = ParseSerialRate(a.Value("--baud"));
    // The comma drops UsageError's exit status after the message is printed and returns false; the
    // callers then return kExitUsage themselves.
    if (!rate) return UsageError("--baud takes " + SerialRateList(), a.command), false;
    baud = *rate;
    return true;
}

// The ports named by words[first..last), or all of them; false (with the message) when none or a bad name.
bool Ports(const Arguments& a, size_t first, std::vector<PortSpec>& out, size_t last = SIZE_MAX)
{
    // The default SIZE_MAX is cut to the number of words here, so the loop below stays within the
    // list.
    last = std::min(last, a.words.size());
    if (a.Has("--all")) {
        // Words before `first` are not ports and may stand beside --all: with `first` 1, "apply
        // FILE --all" has one word and passes, while "apply FILE COM3 --all" has two and is
        // refused.
        if (a.words.size() > first) return UsageError("--all takes no port names", a.command), false;
        out = AllPortSpecs();
        if (out.empty()) return UsageError("there are no ports"), false;
        // The machine's console is never among them: say what was taken.
        std::string taken;
        for (const PortSpec& p : out)
            taken += (taken.empty() ? "" : ", ") + p.name;
        std::fprintf(stderr, "k360ctl: --all takes %s\n", taken.c_str());
        return true;
    }
    for (size_t i = first; i < last; ++i) {
        const std::optional<PortSpec> p = ParsePortSpec(a.words[i]);
        if (!p)
            return UsageError("\"" + a.words[i] + "\" is not a port: COMn or a device path", a.command), false;
        // Duplicates are found by the parsed name, not by the word as typed. A port named twice is
        // kept once, at its first place.
        bool named = false;
        for (const PortSpec& q : out)
            named = named || q.name == p->name;
        if (!named) out.push_back(*p);
    }
    if (out.empty()) return UsageError("name at least one port (COMn or a device path), or --all", a.command), false;
    return true;
}

int RunBatchCommand(const Arguments& a)
{
    const std::string command = a.command->name;
    BatchOptions options;
    options.json = a.Has("--json");
    options.progress = !a.Has("--quiet");
    options.snap = a.Has("--snap");
    if (!BaudOption(a, options.baud)) return kExitUsage;
    if (command == "read") {
        if (!Ports(a, 0, options.ports)) return kExitUsage;
        return RunRead(options);
    }
    if (command == "save") {
        // The count is exact because the second word is a file: `last` 1 below keeps it from being
        // parsed as a port, and words[1] must exist. As two words are required, Ports refuses
        // --all for save.
        if (a.words.size() != 2) return UsageError("save takes one port and a file: save COMn FILE", a.command);
        if (!Ports(a, 0, options.ports, 1)) return kExitUsage;
        return RunSave(options, a.words[1]);
    }
    // Checked before Ports because words[0], the profile, is read below; the ports start at word
    // 1.
    if (a.words.empty()) return UsageError(command + " takes a profile and ports: " + command + " FILE COMn...", a.command);
    if (!Ports(a, 1, options.ports)) return kExitUsage;
    // Whatever is not read, save or apply ends in RunDiff, and main sends everything but ports,
    // monitor and linktest here. A new batch command needs its own branch above.
    return command == "apply" ? RunApply(options, a.words[0]) : RunDiff(options, a.words[0]);
}

int RunMonitorCommand(const Arguments& a)
{
    // With exactly one word, Ports can return true only with one entry, since it refuses --all
    // beside a word. That is what makes ports.front() below valid.
    if (a.words.size() != 1) return UsageError("monitor takes one port: monitor COMn --baud B", a.command);
    MonitorOptions options;
    std::vector<PortSpec> ports;
    if (!Ports(a, 0, ports)) return kExitUsage;
    options.port = ports.front();
    if (!BaudOption(a, options.baud)) return kExitUsage;
    options.hex = a.Has("--hex");
    options.sendHex = a.Has("--send-hex");
    options.timestamps = a.Has("--timestamps");
    options.json = a.Has("--json");
    options.logPath = a.Value("--log");
    options.sendFile = a.Value("--send-file");
    // Without --eol the line ending stays at the default of MonitorOptions.
    if (a.Has("--eol")) {
        const std::string eol = a.Value("--eol");
        if (eol == "none")
            options.eol.clear();
        else if (eol == "cr")
            options.eol = "\r";
        else if (eol == "lf")
            options.eol = "\n";
        else if (eol == "crlf")
            options.eol = "\r\n";
        else
            return UsageError("--eol takes none, cr, lf or crlf", a.command);
    }
    if (a.Has("--log-max-mb")) {
        const std::string n = a.Value("--log-max-mb");
        long long mb = 0;
        // A bad character makes mb -1, and it cannot recover: a following 9 gives -1 * 10 + 9 =
        // -1, other digits less. The bound is tested before each digit, so 9999999 is the largest
        // value accepted and the product with 1024 * 1024 fits a long long.
        for (char c : n)
            mb = (c >= '0' && c <= '9' && mb < 1000000) ? mb * 10 + (c - '0') : -1;
        if (n.empty() || mb < 1) return UsageError("--log-max-mb takes a whole number of MiB, 1 or more", a.command);
        if (options.logPath.empty()) return UsageError("--log-max-mb needs --log FILE", a.command);
        options.logMaxBytes = mb * 1024 * 1024;
    }
    return RunMonitor(options);
}

} // namespace

int main(int argc, char** argv)
{
    const Arguments a = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    // A parse error wins over --help and --version, and may come without a command, which
    // UsageError accepts.
    if (!a.error.empty()) return UsageError(a.error, a.command);
    if (a.help) {
        std::fputs((a.command ? CommandUsage(*a.command) : Usage()).c_str(), stdout);
        return kExitOk;
    }
    if (a.version) {
        std::printf("%s\n", ProgramVersion("k360ctl").c_str());
        return kExitOk;
    }
    // Up to here the command may be null, as help and version work without one; everything below
    // dereferences it.
    if (!a.command) return UsageError("no command");
    const std::string command = a.command->name;
    if (command == "ports") {
        if (!a.words.empty()) return UsageError("ports takes no arguments", a.command);
        return RunPorts(a.Has("--json"));
    }
    if (command == "monitor") return RunMonitorCommand(a);
    if (command == "linktest") return RunLinkTestCommand(a);
    return RunBatchCommand(a);
}
