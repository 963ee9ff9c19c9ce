// The system's own texts for failures, from FormatMessage.
#include "platform/win32/system_error_text.h"

#include "platform/serial_line.h"

#include <windows.h>

#include <deque>
#include <mutex>
#include <utility>

namespace
{

// The last few texts whose CP936 form lost characters: the CP936 form as a
// box converts it back, and the system's own.
constexpr size_t kRemembered = 16;
std::mutex g_textsLock;
// Oldest entry first. The first member is unique, since RememberIfLossy skips a form already held.
// Both this and WithSystemTextsRestored touch the queue only under g_textsLock.
std::deque<std::pair<std::wstring, std::wstring>> g_texts;

std::wstring WideFromCp936(const std::string& text)
{
    // The first call only measures. Empty input makes it return 0, so the result stays empty.
    const int n = MultiByteToWideChar(936, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(936, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// Converts the CP936 text back and compares: only a text that comes back different needs restoring
// later. Both arguments must be trimmed alike, or the line end alone would count as a loss.
void RememberIfLossy(const std::string& cp936, std::wstring system)
{
    std::wstring shown = WideFromCp936(cp936);
    if (shown == system) return;
    const std::lock_guard<std::mutex> hold(g_textsLock);
    // When two system texts collapse to the same lossy form, the one remembered first stays.
    for (const auto& [lossy, own] : g_texts)
        if (lossy == shown) return;
    g_texts.emplace_back(std::move(shown), std::move(system));
    if (g_texts.size() > kRemembered) g_texts.pop_front();
}

} // namespace

std::string SystemErrorText(unsigned long code)
{
    // With ALLOCATE_BUFFER the system stores the address of its own buffer here, hence the cast;
    // LocalFree must release it.
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length != 0 && buffer != nullptr) {
        // The box shows CP936 bytes, as every other text of the dialog.
        const int n =
            WideCharToMultiByte(936, 0, buffer, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
        text.resize(static_cast<size_t>(n > 0 ? n : 0));
        if (n > 0)
            WideCharToMultiByte(936, 0, buffer, static_cast<int>(length), text.data(), n, nullptr, nullptr);
        // Trimming by bytes cannot split a character, as CP936 trail bytes start at 0x40.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
            text.pop_back();
        std::wstring system(buffer, length);
        while (!system.empty() && (system.back() == L'\n' || system.back() == L'\r' || system.back() == L' '))
            system.pop_back();
        RememberIfLossy(text, std::move(system));
    }
    if (buffer != nullptr) LocalFree(buffer);
    return text.empty() ? "Unknown error " + std::to_string(code) : text;
}

std::string LineErrorText(LineErrorCode code)
{
    switch (code) {
    case LineErrorCode::InvalidArgument:
        return SystemErrorText(ERROR_INVALID_PARAMETER);
    case LineErrorCode::DeviceGone:
        return SystemErrorText(ERROR_DEVICE_NOT_CONNECTED);
    case LineErrorCode::TimedOut:
        return SystemErrorText(ERROR_TIMEOUT);
    case LineErrorCode::BadHandle:
        return SystemErrorText(ERROR_INVALID_HANDLE);
    }
    // Reached by a value that matches no case above.
    return SystemErrorText(ERROR_INVALID_PARAMETER);
}

std::wstring WithSystemTextsRestored(std::wstring shown)
{
    const std::lock_guard<std::mutex> hold(g_textsLock);
    for (const auto& [lossy, own] : g_texts) {
        std::wstring restored;
        size_t from = 0;
        for (size_t at = shown.find(lossy); !lossy.empty() && at != std::wstring::npos;
             at = shown.find(lossy, from)) {
            restored.append(shown, from, at - from);
            restored += own;
            from = at + lossy.size();
        }
        restored.append(shown, from, std::wstring::npos);
        shown = std::move(restored);
    }
    return shown;
}
