// The monitor's log: a header whenever it is opened, rotation at its size,
// and a reopen by name after logrotate moved it away.
#include "cli/monitor_log.h"
#include "ctl_run.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace
{

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(MonitorLog, RotatesAtItsSizeAndReopensByName)
{
    const std::string path = NewConfigHome() + "/monitor.log";
    MonitorLog log;
    ASSERT_TRUE(log.Open(path, 40, "# header")) << log.Failure();
    for (const char* line : {"line one is here", "line two is here", "line three"})
        ASSERT_TRUE(log.Write(line)) << log.Failure();
    // 9 + 17 + 17 bytes do not fit in 40: the second line begins a new file.
    EXPECT_EQ(Read(path + ".1"), "# header\nline one is here\n");
    EXPECT_EQ(Read(path), "# header\nline two is here\nline three\n");

    std::filesystem::rename(path, path + ".moved");
    ASSERT_TRUE(log.Reopen()) << log.Failure();
    ASSERT_TRUE(log.Write("after"));
    EXPECT_EQ(Read(path), "# header\nafter\n");
    EXPECT_EQ(Read(path + ".moved"), "# header\nline two is here\nline three\n");
}

} // namespace
