// The demo on the Win32 host: the sequence of app/demo_sequence.h, driven
// through the native controls.
#pragma once

#include "app/demo_sequence.h"

class Win32Host;

// Call as the host's shown hook.
void StartDemo(Win32Host& host);
// The headless run: save the dialog to path (UTF-8), print the path, close.
void ScreenshotThenClose(Win32Host& host, const std::string& path);
// The folder of the running program, as UTF-8.
std::string ProgramFolderUtf8();
