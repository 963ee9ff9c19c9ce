// The system's description of an errno value, the counterpart of Windows'
// SystemErrorText: CP936, as every text of the dialog. It is Chinese where
// the system has glibc's Chinese messages (the zh_CN.UTF-8 locale and
// libc's catalogue of it), as a Chinese Windows words its own failures, and
// English otherwise; whatever the user's LANG says, so no text the program
// writes or shows depends on it.
#pragma once

#include <string>

std::string ErrnoText(int error);

// The same in the locale `localeName`, English when the system lacks it.
std::string ErrnoTextIn(int error, const char* localeName);
