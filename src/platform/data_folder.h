// The program's data folder: $XDG_CONFIG_HOME/k360/ (default ~/.config/k360/),
// where the two text files and the ports folder live.
#pragma once

#include <string>

// The folder path with a trailing '/', created when missing (failures are
// silent: a file in it then simply cannot be opened).
std::string DataFolder();
// The ports folder inside it: symbolic links named COMn to devices.
std::string PortsFolder();
