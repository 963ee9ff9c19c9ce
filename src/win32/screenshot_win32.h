// A window's client area as it looks now, saved as a PNG with GDI+ (a system DLL).
#pragma once

#include <string>

bool SaveWindowAsPng(void* window, const std::string& utf8Path);
