// linktest A B: both radios are found and read with the dialog's own
// procedures, a pair that cannot hear each other is refused, then the test
// runs on the two lines at the radios' serial rates.
#include "cli/linktest_command.h"

#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/report.h"
#include "linktest/link_test.h"
#include "platform/console.h"
#include "platform/port_names.h"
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
    if (text.empty() || text.size() > 9) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    out = std::atoi(text.c_str());
    return true;
}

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

std::unique_ptr<SerialLine> OpenAt(const PortSpec& port, int baud)
{
    return linktest::OpenTestLine(port.path.empty() ? DevicePathForPort(port.number) : port.path, baud);
}

void PrintSummary(bool json, const std::string& direction, const DirectionSummary& s)
{
    if (!json) {
        Out("linktest " + linktest::SummaryText(direction, s));
        return;
    }
    Json o;
    o["direction"] = direction;
    o.update(Json::parse(linktest::SummaryJson(s)));
    Out(JsonLine(o));
}

int Run(const PortSpec& a, const PortSpec& b, const LinkTestOptions& options, int baud, bool json, bool progress)
{
    CatchStopRequests(kExitInterrupted);
    EventLoop loop;
    Sessions sessions = MakeSessions(loop, {a, b}, baud);
    for (auto& s : sessions)
        s->StartRead();
    if (RunSessions(loop, sessions, progress)) return kExitInterrupted;
    for (const auto& s : sessions)
        if (s->Failed()) {
            Failed(json, s->PortName(), s->ErrorCode(), s->Failure());
            return kExitRadioFailed;
        }
    auto air = [](const RadioSession& s) {
        const RadioSettings& r = s.Before();
        return linktest::RadioAir{s.PortName(), r.frequenciesMhz[static_cast<size_t>(r.channel - 1)], r.airBaud};
    };
    if (const std::string why = linktest::CannotHear(air(*sessions[0]), air(*sessions[1])); !why.empty()) {
        Failed(json, "", "cannot_hear", why + "; nothing was sent on the air");
        return kExitRadioFailed;
    }
    const int baudA = sessions[0]->Before().serialBaud, baudB = sessions[1]->Before().serialBaud;
    sessions.clear(); // their ports are closed

    std::unique_ptr<SerialLine> lineA = OpenAt(a, baudA);
    if (!lineA) return Failed(json, a.name, "port_unavailable", LastLineError().text), kExitRadioFailed;
    std::unique_ptr<SerialLine> lineB = OpenAt(b, baudB);
    if (!lineB) return Failed(json, b.name, "port_unavailable", LastLineError().text), kExitRadioFailed;

    linktest::LinkTest test(options, *lineA, *lineB);
    const std::string ab = a.name + "->" + b.name, ba = b.name + "->" + a.name;
    bool shown = false;
    const bool ran = test.Run([&](const linktest::LinkProgress& p) {
        if (StopRequests() > 0) test.Stop();
        if (!progress) return;
        std::string line = ab + " " + std::to_string(p.receivedAB) + "/" + std::to_string(p.sentAB);
        if (options.both) line += "  " + ba + " " + std::to_string(p.receivedBA) + "/" + std::to_string(p.sentBA);
        std::fprintf(stderr, "\r\x1b[Klinktest: %s received", line.c_str());
        std::fflush(stderr);
        shown = true;
    });
    if (shown) std::fprintf(stderr, "\r\x1b[K");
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
    for (size_t i = 0; i < 2; ++i)
        if (!(i == 0 ? portA : portB)) return Usage("\"" + a.words[i] + "\" is not a port: COMn or a device path");
    if (portA->name == portB->name) return Usage("linktest needs two different ports");

    LinkTestOptions options;
    options.both = a.Has("--both");
    const struct {
        const char* name;
        int& value;
    } numbers[] = {{"--count", options.count}, {"--size", options.size}, {"--interval", options.intervalMs}};
    for (const auto& n : numbers)
        if (a.Has(n.name) && !WholeNumber(a.Value(n.name), n.value))
            return Usage(std::string(n.name) + " takes a whole number");
    if (const std::string why = linktest::CheckOptions(options); !why.empty()) return Usage(why);
    int baud = 0;
    if (a.Has("--baud")) {
        for (const SerialRate& rate : kSerialRates)
            if (a.Value("--baud") == rate.text) baud = rate.baud;
        if (baud == 0) return Usage("--baud takes " + SerialRateList());
    }
    return Run(*portA, *portB, options, baud, a.Has("--json"), !a.Has("--quiet") && StandardErrorIsTerminal());
}
