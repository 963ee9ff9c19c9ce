// The program's standard streams as the system sees them.
#pragma once

// True when standard error is a terminal (a person watches it).
bool StandardErrorIsTerminal();
