// CP936 bytes through the native controls and back: every byte string the
// dialog sets comes back unchanged, bytes that start no character included
// (a lone 0xFF in frequency.txt survives 设置). Needs a display; skipped without one.
#include "app/resource.h"
#include "idle_dialog.h"
#include "win32/win32_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{


TEST(Win32WidgetText, EveryByteStringComesBackFromAControlAsItWent)
{
    const std::vector<std::string> cases = {
        "\xFF",                  // a lone 0xFF
        "463.1250\xFF",          // after a number
        "\x81",                  // a lead byte without its trail byte
        "\xB5\xE7\xCC\xA8 \x80", // 电台 and the euro sign
        "\xFE\xFE",              // a user-defined code
        "a\r\nb",                // a line break
    };
    Win32Host host;
    IdleDialog dialog;
    bool shown = false;
    std::vector<std::string> back;
    host.SetShownHook([&](Win32Host& h) {
        shown = true;
        for (const std::string& bytes : cases) {
            const int id = bytes.find('\n') != std::string::npos ? IDC_SEND_BOX : IDC_FREQ1;
            h.SetWindowText(id, Text(bytes));
            back.push_back(h.GetWindowText(id).bytes());
        }
        h.CloseWindow();
    });
    host.RunModal(dialog);
    if (!shown) GTEST_SKIP() << "no display: the dialog cannot be made here";
    EXPECT_EQ(back, cases);
}

} // namespace
