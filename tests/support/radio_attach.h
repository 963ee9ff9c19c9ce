// The radio model on the far end of an in-memory wire, inside the virtual-clock
// host: what the program writes reaches the model at the program's line speed,
// and the model's replies reach the program at the virtual time they are due.
//
//     DialogHarness h;
//     auto wire = h.AttachWire(1);
//     auto radio = AttachRadio(h.host, wire);       // 9600 baud, factory state
//     radio->model.State().serialBaud = 19200;      // or: AttachRadio(h.host, wire, RadioModel(state))
//     radio->model.Faults().silent = true;          // faults may change at any time
//
// A request written at virtual time t is answered at t + the reply's delay;
// with no delay the dialog sees the reply at t itself, before any later timer.
#pragma once

#include "radio_model.h"

#include <cstdint>
#include <memory>
#include <vector>

class MemoryWire;
class VirtualHost;

struct AttachedRadio {
    RadioModel model;

    // Everything that crossed the wire at the radio's end, in order.
    struct Traffic {
        int64_t at;   // virtual time
        bool toRadio; // true: the program's bytes, as the radio received them
        int speed;    // the line speed: the program's (toRadio) or the radio's
        std::vector<uint8_t> bytes;
    };
    std::vector<Traffic> trace;
    int pendingReplies = 0; // replies scheduled and not yet on the wire

    // The bytes the program sent, each chunk as it was taken off the wire.
    std::vector<std::vector<uint8_t>> Received() const;
};

std::shared_ptr<AttachedRadio> AttachRadio(VirtualHost& host, std::shared_ptr<MemoryWire> wire,
                                           RadioModel model = RadioModel());
