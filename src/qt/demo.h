// The demo on the Qt host: the sequence of app/demo_sequence.h, driven
// through the real widgets against the simulator of qt/demo_radio.h, which
// links its line as COM1 of the demo's private data folder. Used by
// scripts/run when there is no display.
#pragma once

#include "app/demo_sequence.h"

class QtHost;

// Call as the host's shown hook.
void StartDemo(QtHost& host);
