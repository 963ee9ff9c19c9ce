/*
 * Carries texts between CP936 and UTF-16, with UTF-8 as the step between, and reads a window's
 * text and class.
 */
#include "win32/widget_text_win32.h"

#include "platform/encoding.h"

#include <windows.h>

std::wstring WideFromUtf8(std::string_view utf8)
{
    // The conversion call fails on a length of 0, so empty text returns early.
    if (utf8.empty()) return {};
    // This call only counts. The length given includes no terminator, so neither does n; a failure
    // gives 0 and an empty result.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::wstring ToWide(const Text& text)
{
    return WideFromUtf8(Cp936ToUtf8(text.bytes(), LoneBytes::Carry));
}

std::wstring ToDisplayWide(const Text& text)
{
    return WideFromUtf8(Cp936ToUtf8(text.bytes(), LoneBytes::Replace));
}

std::wstring ControlText(HWND w)
{
    const int n = GetWindowTextLengthW(w);
    // One more for the terminator GetWindowTextW writes. The reported length can exceed the
    // text's, so the count actually copied sets the final size.
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    const int got = GetWindowTextW(w, text.data(), n + 1);
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return text;
}

bool IsClassName(HWND w, const wchar_t* name)
{
    wchar_t cls[64] = {};
    GetClassNameW(w, cls, 64);
    return lstrcmpiW(cls, name) == 0;
}

Text FromWide(const std::wstring& text)
{
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n, nullptr,
                            nullptr);
    return Text(Utf8ToCp936(utf8));
}
