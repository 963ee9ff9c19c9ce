// Texts across the widget boundary on Windows: the dialog's CP936 bytes on
// one side, the controls' UTF-16 on the other, through the platform's own
// code-page conversion so both hosts treat every byte alike.
#pragma once

#include "platform/text.h"

#include <string>
#include <string_view>

std::wstring ToWide(const Text& text);
Text FromWide(const std::wstring& text);
// The program's own UTF-8 texts (template captions and items).
std::wstring WideFromUtf8(std::string_view utf8);

// A window's text, and whether its class is `name` (case aside). HWND__* is
// HWND, so that this header need not bring in the system's macros.
struct HWND__;
std::wstring ControlText(HWND__* w);
bool IsClassName(HWND__* w, const wchar_t* name);
