// Pseudo-terminals: which devices are their slaves, and the slave of a new one.
#pragma once

#include <sys/types.h>

// A Unix98 pseudo-terminal slave (a /dev/pts node, of any devpts instance):
// a line some program made for itself, never a port of the machine.
bool IsPseudoTerminalSlave(dev_t device);

// The slave of the pseudo-terminal whose master is given, opened read-write,
// non-blocking, close-on-exec and not as a controlling terminal: straight from
// the master where the kernel can (no name is looked up at all), else by the
// name the master reports this moment. -1 with errno when it cannot be opened.
int OpenPseudoTerminalSlave(int master);
