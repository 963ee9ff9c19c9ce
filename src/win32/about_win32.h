// The "关于" window on Windows: a task dialog with the program, its version,
// the data folder and the guide, and a button that opens each.
#pragma once

#include "platform/window.h"

#include <functional>
#include <string>

struct HWND__;
// Shows `about` owned by `owner` until the user closes it; `open` opens a
// path as the desktop does and says whether it could.
void ShowAboutWindow(HWND__* owner, const AboutInfo& about, const std::function<bool(const std::string&)>& open);
