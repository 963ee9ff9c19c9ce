// The system's description of an errno value, the counterpart of Windows'
// SystemErrorText.
#pragma once

#include <string>

std::string ErrnoText(int error);
