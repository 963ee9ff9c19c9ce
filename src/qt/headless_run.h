// A run without a display: the dialog needs one, so only a screenshot
// (--screenshot FILE) or the demo runs; it is rendered offscreen, on a
// virtual screen of K360_SCREEN's size (default 1920x1080).
#pragma once

#include <string>

class QtHost;

// An X or a Wayland display is there.
bool DisplayPresent();
// Without a display: says that the dialog needs one, and how to save a
// picture of it without one; gives the exit code, 2.
int RefuseWithoutDisplay();
// True when no display is there; the Qt platform is then set to offscreen,
// with the virtual screen. Call before the host is made.
bool PrepareHeadlessRun();
// Call once the host is made: the virtual screen's file has been read then.
void ForgetHeadlessScreenFile();
// Once the dialog is shown: save it to `path`, print the path, close it;
// false when it could not be saved.
bool ScreenshotThenClose(QtHost& host, const std::string& path);
