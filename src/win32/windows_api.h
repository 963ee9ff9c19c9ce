// <windows.h> for the Win32 host, without the macros that would rename the
// window host's operations (MessageBox, SendMessage, GetWindowText, ...).
#pragma once

#include <windows.h>

#undef MessageBox
#undef SendMessage
#undef PostMessage
#undef GetWindowText
#undef SetWindowText
