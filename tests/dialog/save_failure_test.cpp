// A save that fails at the close is told, once, in one box that names each
// file and the reason; the old files stay as they were.
#include "dialog_harness.h"
#include "platform/data_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

TEST(SaveAtClose, EveryFileThatCouldNotBeSavedIsToldOnceWithItsReason)
{
    struct Case {
        const char* name;
        std::vector<std::string> blocked; // a folder stands where each of these files goes
    };
    const Case cases[] = {
        {"all saved", {}},
        {"the send box", {"digitalserial.txt"}},
        {"all three", {"digitalserial.txt", "frequency.txt", "settings.ini"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogHarness h;
        for (const std::string& name : c.blocked)
            std::filesystem::create_directories(h.DataFolder() + name);
        h.Start();
        h.dlg.SaveFrequencies(); // as an accepted 设置 does
        h.Close();
        const auto boxes = h.host.Boxes();
        if (c.blocked.empty()) {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        const std::string text = boxes[0].TextUtf8();
        for (const std::string& name : c.blocked)
            // The path as the program names it (on Windows with its own separators).
            EXPECT_NE(text.find("无法保存" + ::DataFolder() + name + "：此处是设备、管道或文件夹"), std::string::npos)
                << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::ptrdiff_t(c.blocked.size()) - 1) << text;
        for (const std::string& name : c.blocked)
            EXPECT_TRUE(std::filesystem::is_directory(h.DataFolder() + name)) << "left as it was";
    }
}

} // namespace
