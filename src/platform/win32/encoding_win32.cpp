// The system's CP936 table through the Windows code page 936.
#include "platform/system_code_page.h"

#include <windows.h>

char16_t SystemCp936Character(unsigned char lead, unsigned char trail)
{
    const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    wchar_t out[2] = {};
    // Exactly one character from both bytes, or none.
    const int n = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, in, 2, out, 2);
    return n == 1 ? static_cast<char16_t>(out[0]) : 0;
}
