/*
 * Runs one read session per radio on a single local event loop, then uses the settings read to
 * check that the radios can hear each other and to choose the serial rates. The rates are copied
 * before the sessions are cleared, and the sessions are cleared before the lines are opened,
 * because both use the same ports. An early return leaves both lines null.
 */
#include "cli/link_pair.h"

#include "cli/batch.h"
#include "linktest/link_test.h"
#include "platform/encoding.h"
#include "platform/port_names.h"

namespace
{

std::unique_ptr<SerialLine> OpenAt(const PortSpec& port, int baud)
{
    return linktest::OpenTestLine(port.path.empty() ? DevicePathForPort(port.number) : port.path, baud);
}

linktest::RadioAir Air(const RadioSession& s)
{
    const RadioSettings& r = s.Before();
    // Channels count from 1 and the array from 0: channel 1 takes element 0.
    return linktest::RadioAir{s.PortName(), r.frequenciesMhz[static_cast<size_t>(r.channel - 1)], r.airBaud};
}

} // namespace

LinkPair OpenLinkPair(const PortSpec& a, const PortSpec& b, int knownRate, const std::function<bool()>& stopRequested,
                      bool progress)
{
    LinkPair pair;
    EventLoop loop;
    Sessions sessions = MakeSessions(loop, {a, b}, knownRate);
    for (auto& s : sessions)
        s->StartRead();
    if (RunSessions(loop, sessions, progress, stopRequested)) {
        pair.interrupted = true;
        return pair;
    }
    // Only the first failure is reported, so when both reads fail the caller hears of `a`.
    for (const auto& s : sessions)
        if (s->Failed()) {
            pair.port = s->PortName();
            pair.errorCode = s->ErrorCode();
            pair.failure = s->Failure();
            return pair;
        }
    if (const std::string why = linktest::CannotHear(Air(*sessions[0]), Air(*sessions[1])); !why.empty()) {
        pair.errorCode = "cannot_hear";
        pair.failure = why + "; nothing was sent on the air";
        return pair;
    }
    const int baudA = sessions[0]->Before().serialBaud, baudB = sessions[1]->Before().serialBaud;
    sessions.clear(); // their ports are closed

    auto open = [&pair](const PortSpec& port, int baud, std::unique_ptr<SerialLine>& line) {
        line = OpenAt(port, baud);
        if (line) return true;
        pair.port = port.name;
        pair.errorCode = "port_unavailable";
        pair.failure = Cp936ToUtf8(LastLineError().text);
        // When `b` fails to open, `a` is already open; closing it keeps a half-ready pair from
        // reaching the caller.
        pair.a.reset();
        return false;
    };
    if (!open(a, baudA, pair.a)) return pair;
    open(b, baudB, pair.b);
    return pair;
}
