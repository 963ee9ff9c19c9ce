// FormatMessage's text for a Win32 error code, in CP936 without the trailing line end.
#pragma once

#include <string>

std::string SystemErrorText(unsigned long code);
