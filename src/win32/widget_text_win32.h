// Texts across the widget boundary on Windows: the dialog's CP936 bytes on
// one side, the controls' UTF-16 on the other, through the platform's own
// code-page conversion so both hosts treat every byte alike.
#pragma once

#include "platform/text.h"

#include <string>
#include <string_view>

// CP936 bytes as UTF-16 that FromWide turns back into the same bytes,
// whatever they are (see encoding.h), as the Qt host's widgets take them.
std::wstring ToWide(const Text& text);
// For a view that is only looked at: bytes that start no character show as U+FFFD.
std::wstring ToDisplayWide(const Text& text);
// UTF-16 as CP936 bytes; characters CP936 lacks become '?'.
Text FromWide(const std::wstring& text);
// The program's own UTF-8 texts (template captions and items).
std::wstring WideFromUtf8(std::string_view utf8);

// A window's text, and whether its class is `name` (case aside). HWND__* is
// HWND, so that this header need not bring in the system's macros.
struct HWND__;
std::wstring ControlText(HWND__* w);
bool IsClassName(HWND__* w, const wchar_t* name);
