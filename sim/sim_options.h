// Command line of k360sim: where the radio sits, its state and its faults.
#pragma once

#include "air.h"
#include "radio_model.h"

#include <string>
#include <vector>

struct SimOptions {
    std::string device; // empty: a new pseudo-terminal
    int link = 0;       // n of COMn to link in the ports folder; 0: no link
    RadioState state;
    RadioFaults faults;
    bool help = false;
    bool version = false;
    bool quiet = false; // no wire trace
    // A pair: two radios linked as COM<pairA> and COM<pairB>, the air between
    // them; the second radio's state is stateB (the same as state unless told).
    int pairA = 0, pairB = 0;
    RadioState stateB;
    AirOptions air;
};

// Parses argv[1..]; false with a message in error for anything it does not take.
bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& out, std::string& error);
std::string SimUsage();
