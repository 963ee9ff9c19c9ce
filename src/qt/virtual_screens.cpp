#include "qt/virtual_screens.h"

#include "platform/stdio_file.h"

#include <charconv>
#include <sstream>

namespace
{

bool ToSide(std::string_view text, int& out)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= 200 && out <= 16384;
}

} // namespace

bool ParseScreenSize(std::string_view text, ScreenSize& out)
{
    const size_t x = text.find('x');
    ScreenSize s;
    if (x == std::string_view::npos || !ToSide(text.substr(0, x), s.width) ||
        !ToSide(text.substr(x + 1), s.height))
        return false;
    out = s;
    return true;
}

std::string OffscreenPlatformWith(const std::vector<ScreenSize>& screens, const std::string& path)
{
    std::ostringstream file;
    // No window frames: a window's frame is then its own geometry, as the
    // tests measure it.
    file << "{\"windowFrameMargins\": false, \"screens\": [";
    int x = 0;
    for (size_t i = 0; i < screens.size(); ++i) {
        file << (i ? ", " : "") << "{\"name\": \"screen" << i << "\", \"x\": " << x
             << ", \"y\": 0, \"width\": " << screens[i].width << ", \"height\": " << screens[i].height
             << ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}";
        x += screens[i].width;
    }
    file << "]}\n";
    // Saved whole: test programs running side by side write the same file,
    // and none may read it half written.
    StdioFile saved;
    if (!saved.Open(path, StdioFile::WriteTruncate)) return {};
    saved.Write(Text(file.str()));
    if (!saved.Close()) return {};
    return "offscreen:configfile=" + path;
}
