// linktest A B: the pair made ready (cli/link_pair.h), then the test runs on
// the two lines with a progress line and a summary per direction.
#include "cli/linktest_command.h"

#include "cli/commands.h"
#include "cli/link_pair.h"
#include "cli/report.h"
#include "linktest/link_test.h"
#include "platform/console.h"
#include "radio/serial_rates.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace
{

using linktest::DirectionSummary;
using linktest::LinkTestOptions;

void Out(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    // Flushed per line, so a program reading through a pipe gets each result when it is printed.
    std::fflush(stdout);
}

void Err(const std::string& line)
{
    std::fprintf(stderr, "k360ctl: %s\n", line.c_str());
}

int Usage(const std::string& why)
{
    std::fprintf(stderr, "k360ctl: %s\n(k360ctl linktest --help tells more)\n", why.c_str());
    return kExitUsage;
}

bool WholeNumber(const std::string& text, int& out)
{
    // Nine digits at most: 999999999 fits a 32-bit int, so atoi cannot overflow. Signs and spaces
    // are refused, and `out` is untouched on failure.
    if (text.empty() || text.size() > 9) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    out = std::atoi(text.c_str());
    return true;
}

// The message goes to standard error in both modes; with --json an object follows on standard
// output. An empty port means the failure concerns both radios, and the object then has no "port"
// key.
void Failed(bool json, const std::string& port, const char* code, const std::string& why)
{
    Err((port.empty() ? "" : port + ": ") + why);
    if (!json) return;
    Json o;
    if (!port.empty()) o["port"] = port;
    o["ok"] = false;
    o["error_code"] = code;
    o["error"] = why;
    Out(JsonLine(o));
}

void PrintSummary(bool json, const std::string& direction, const DirectionSummary& s)
{
    if (!json) {
        Out("linktest " + linktest::SummaryText(direction, s));
        return;
    }
    Json o;
    o["direction"] = direction;
    // The summary's own JSON is parsed back and merged, so its fields stand beside "direction" in
    // one flat object.
    o.update(Json::parse(linktest::SummaryJson(s)));
    Out(JsonLine(o));
}

int Run(const PortSpec& a, const PortSpec& b, const LinkTestOptions& options, int baud, bool json, bool progress)
{
    CatchStopRequests(kExitInterrupted);
    const LinkPair pair = OpenLinkPair(a, b, baud, {}, progress);
    if (pair.interrupted) return kExitInterrupted;
    if (!pair.Ready()) {
        Failed(json, pair.port, pair.errorCode.c_str(), pair.failure);
        return kExitRadioFailed;
    }
    // The test works on lines owned by `pair`, which is declared earlier and so is destroyed after
    // it.
    linktest::LinkTest test(options, *pair.a, *pair.b);
    const std::string ab = a.name + "->" + b.name, ba = b.name + "->" + a.name;
    bool shown = false;
    const bool ran = test.Run([&](const linktest::LinkProgress& p) {
        // Stop requests are noticed in this callback, ahead of the progress check, so a run
        // without a progress line can be stopped too.
        if (StopRequests() > 0) test.Stop();
        if (!progress) return;
        std::string line = ab + " " + std::to_string(p.receivedAB) + "/" + std::to_string(p.sentAB);
        if (options.both) line += "  " + ba + " " + std::to_string(p.receivedBA) + "/" + std::to_string(p.sentBA);
        // The carriage return and the erase sequence clear the line before it is redrawn, so a
        // shorter text leaves no remains of a longer one.
        std::fprintf(stderr, "\r\x1b[Klinktest: %s received", line.c_str());
        std::fflush(stderr);
        shown = true;
    });
    if (shown) std::fprintf(stderr, "\r\x1b[K");
    // Printed before `ran` is looked at, so a test cut short by a line failure still reports what
    // it counted.
    PrintSummary(json, ab, test.AtoB());
    if (options.both) PrintSummary(json, ba, test.BtoA());
    if (!ran) {
        Err("the line failed: " + test.LineFailure());
        return kExitRadioFailed;
    }
    return StopRequests() > 0 ? kExitInterrupted : kExitOk;
}

} // namespace

int RunLinkTestCommand(const Arguments& a)
{
    if (a.words.size() != 2) return Usage("linktest takes two ports: linktest A B");
    const std::optional<PortSpec> portA = ParsePortSpec(a.words[0]), portB = ParsePortSpec(a.words[1]);
    // The first bad word is named. Past this loop both optionals hold a value, which the
    // dereferences below need.
    for (size_t i = 0; i < 2; ++i)
        if (!(i == 0 ? portA : portB)) return Usage("\"" + a.words[i] + "\" is not a port: COMn or a device path");
    if (portA->name == portB->name) return Usage("linktest needs two different ports");

    LinkTestOptions options;
    options.both = a.Has("--both");
    // Each `value` refers to a field of `options`, so WholeNumber writes straight into it, and an
    // option not given keeps its default.
    const struct {
        const char* name;
        int& value;
    } numbers[] = {{"--count", options.count}, {"--size", options.size}, {"--interval", options.intervalMs}};
    for (const auto& n : numbers)
        if (a.Has(n.name) && !WholeNumber(a.Value(n.name), n.value))
            return Usage(std::string(n.name) + " takes a whole number");
    // Checked once all numbers are in, so the values are judged together, defaults included.
    if (const std::string why = linktest::CheckOptions(options); !why.empty()) return Usage(why);
    // 0 has two uses: without --baud it asks OpenLinkPair to scan for the rate, and after the
    // table search it means that no entry matched.
    int baud = 0;
    if (a.Has("--baud")) {
        for (const SerialRate& rate : kSerialRates)
            if (a.Value("--baud") == rate.text) baud = rate.baud;
        if (baud == 0) return Usage("--baud takes " + SerialRateList());
    }
    // Progress also needs a terminal, because the line is redrawn with control sequences.
    return Run(*portA, *portB, options, baud, a.Has("--json"), !a.Has("--quiet") && StandardErrorIsTerminal());
}
