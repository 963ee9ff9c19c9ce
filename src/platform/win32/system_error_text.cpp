// The system's own texts for failures, from FormatMessage.
#include "platform/win32/system_error_text.h"

#include "platform/serial_line.h"

#include <windows.h>

std::string SystemErrorText(unsigned long code)
{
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
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
            text.pop_back();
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
    return SystemErrorText(ERROR_INVALID_PARAMETER);
}
