// The terminals that are a system console, which no program of the project
// lists, opens or probes: on a machine whose console is a serial port
// (/proc/consoles lists ttyS0) a radio probe would go to the console.
#pragma once

#include "platform/port_names.h"

#include <set>
#include <string>
#include <sys/types.h>

// The device numbers of the consoles: those /proc/consoles lists and those
// tty class's console/active names, /dev/console and /dev/tty (the caller's
// own terminal) always, and every virtual console when the foreground one is.
std::set<dev_t> SystemConsoleDevices(const PortNamespaceRoots& roots);

// The device the path reaches (links followed) is a console.
bool IsSystemConsolePath(const std::string& path, const PortNamespaceRoots& roots);
