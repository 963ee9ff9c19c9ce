/*
 * Converts paths to and from UTF-8, copying bytes between char8_t and char strings without
 * re-encoding them.
 */
#include "platform/win32/wide_path.h"

std::string PathToUtf8(const std::filesystem::path& path)
{
    const std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

std::filesystem::path PathFromUtf8(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
