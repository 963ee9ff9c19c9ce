// k360ctl linktest A B: the link test between two radios (linktest/link_test.h).
#pragma once

#include "cli/arguments.h"

// Parses the command's words and options, then runs the test; the exit status.
int RunLinkTestCommand(const Arguments& a);
