// The two radios of a link test made ready, for k360ctl linktest and the
// dialog's window alike: both are found and read with the dialog's own
// procedures, a pair that cannot hear each other is refused before anything
// is sent, then both lines are opened at the radios' serial rates.
#pragma once

#include "cli/port_spec.h"
#include "platform/serial_line.h"

#include <functional>
#include <memory>
#include <string>

struct LinkPair {
    std::unique_ptr<SerialLine> a, b; // both set when ready
    bool interrupted = false;
    // When not ready: the port it concerns (empty: both), a stable code
    // (error_code, or "cannot_hear") and why, in English.
    std::string port;
    std::string errorCode;
    std::string failure;
    bool Ready() const { return a && b; }
};

// `knownRate` skips the rate scan (0: scan); `stopRequested` is asked as the
// reads go on and ends them early; `progress` shows the reads on standard error.
LinkPair OpenLinkPair(const PortSpec& a, const PortSpec& b, int knownRate, const std::function<bool()>& stopRequested,
                      bool progress);
