// The simulator's main loop: bytes from the line go to the radio model at the
// line's current speed; replies go back when due. In a pair, the data bytes
// each radio passes through go over the air to the other one.
#pragma once

#include "air.h"
#include "radio_model.h"
#include "sim_line.h"

#include <cstdio>

// Runs until stopFd becomes readable (the signal handler writes to it) or the
// line fails. trace: where the wire trace goes (nullptr: none). Returns 0 on a
// stop, 1 on a line failure.
int RunSimulator(SimLine& line, RadioModel& radio, int stopFd, std::FILE* trace);

// Two radios and the air between them; the trace names each radio (A, B) and
// tells what the air did with every burst; at the end a summary of the air
// per direction goes to summary (nullptr: none):
//     air A->B: bursts=100 delivered=93 lost=5 faded=2 unheard=0 damaged=0 flipped_bits=0
int RunPair(SimLine& lineA, RadioModel& radioA, SimLine& lineB, RadioModel& radioB, Air& air, int stopFd,
            std::FILE* trace, std::FILE* summary);
