// The demo on the Win32 host: the sequence of app/demo_sequence.h, driven
// through the native controls. It is run by k360demo.exe only, a program of
// the Windows tests that is never installed, on the port of a simulated
// radio the tests started.
#pragma once

#include "app/demo_sequence.h"

class Win32Host;

// Call as the host's shown hook; port is the simulated radio's, "COMn".
void StartDemo(Win32Host& host, const std::string& port);
// The headless run: save the dialog to path (UTF-8), print the path, close.
void ScreenshotThenClose(Win32Host& host, const std::string& path);
