// The simulator's main loop: bytes from the line go to the radio model at the
// line's current speed; replies go back when due.
#pragma once

#include "radio_model.h"
#include "sim_line.h"

#include <cstdio>

// Runs until stopFd becomes readable (the signal handler writes to it) or the
// line fails. trace: where the wire trace goes (nullptr: none). Returns 0 on a
// stop, 1 on a line failure.
int RunSimulator(SimLine& line, RadioModel& radio, int stopFd, std::FILE* trace);
