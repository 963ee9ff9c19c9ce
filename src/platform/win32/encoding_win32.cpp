// CP936 <-> UTF-8 with the system's own code page 936 tables.
#include "platform/encoding.h"

#include <windows.h>

#include <string>

namespace
{

constexpr UINT kCodePage = 936;

std::wstring Widen(UINT codePage, DWORD flags, std::string_view bytes)
{
    if (bytes.empty()) return {};
    const int n =
        MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

std::string Narrow(UINT codePage, std::wstring_view wide, const char* defaultChar)
{
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                      defaultChar, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                            defaultChar, nullptr);
    return out;
}

bool IsLeadByte(unsigned char b)
{
    return b >= 0x81 && b <= 0xFE;
}

// One CP936 unit at p: a lead byte with its trail, or a single byte.
size_t UnitLength(std::string_view s, size_t i)
{
    const auto b = static_cast<unsigned char>(s[i]);
    return IsLeadByte(b) && i + 1 < s.size() ? 2 : 1;
}

} // namespace

std::string Cp936ToUtf8(std::string_view cp936)
{
    // Unit by unit, so an invalid unit becomes one U+FFFD per byte and the
    // bytes after it are still read.
    std::wstring wide;
    wide.reserve(cp936.size());
    for (size_t i = 0; i < cp936.size();) {
        const size_t n = UnitLength(cp936, i);
        const std::wstring unit = Widen(kCodePage, MB_ERR_INVALID_CHARS, cp936.substr(i, n));
        if (!unit.empty()) {
            wide += unit;
            i += n;
        } else {
            wide += L'\xFFFD';
            i += 1;
        }
    }
    return Narrow(CP_UTF8, wide, nullptr);
}

std::string Utf8ToCp936(std::string_view utf8)
{
    // A character outside the BMP is one character CP936 lacks: one '?',
    // not one per UTF-16 half.
    std::wstring wide = Widen(CP_UTF8, 0, utf8);
    std::wstring units;
    units.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        const bool pair = IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size() && IS_LOW_SURROGATE(wide[i + 1]);
        units += pair ? L'?' : wide[i];
        if (pair) ++i;
    }
    return Narrow(kCodePage, units, "?");
}
