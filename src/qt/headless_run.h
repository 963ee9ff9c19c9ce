// A run without a display: the dialog is rendered offscreen, on a virtual
// screen of K360_SCREEN's size (default 1920x1080), saved as a picture
// beside the program, and closed again.
#pragma once

#include <string>

class QtHost;

// True when neither an X nor a Wayland display is there; the Qt platform is
// then set to offscreen, with the virtual screen. Call before the host is made.
bool PrepareHeadlessRun();
// Call once the host is made: the virtual screen's file has been read then.
void ForgetHeadlessScreenFile();
// Where the headless run saves the dialog: k360-dialog.png beside the program.
std::string HeadlessScreenshotPath();
// Once the dialog is shown: save it to `path`, print the path, close it;
// false when it could not be saved.
bool ScreenshotThenClose(QtHost& host, const std::string& path);
