// The monitor's frames on a clock the test moves: the dialog's receive path
// splits them on 50 ms pauses, the monitor gives each its time and gap.
#include "cli/monitor.h"
#include "ctl_run.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace
{

class MonitorFrames : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The dialog restores its files at start: from a folder of the test's own.
        setenv("XDG_CONFIG_HOME", NewConfigHome().c_str(), 1);
        host.Start(dlg);
    }
    void TearDown() override { host.Stop(); }

    std::vector<std::string> Run(MonitorOptions options,
                                 const std::vector<std::pair<int64_t, std::string>>& script)
    {
        std::vector<std::string> lines;
        Monitor monitor(host, dlg, options, kWallStart, [&](const std::string& l) { lines.push_back(l); });
        monitor.SetUpView();
        for (const auto& [at, bytes] : script) {
            MoveTo(at);
            for (unsigned char b : bytes)
                host.SendMessage(WM_USER + 7, b, 1);
        }
        MoveTo(now + 1000);
        return lines;
    }
    void MoveTo(int64_t t)
    {
        // Every millisecond on the way, so each timer fires at its own time.
        while (now < t) {
            ++now;
            loop.RunDue();
        }
    }

    static constexpr int64_t kWallStart = 1798160523004; // 2026-12-25T01:02:03.004Z
    int64_t now = 0;
    EventLoop loop{[this] { return now; }};
    HeadlessHost host{loop};
    CConfigDlg dlg{host};
};

TEST_F(MonitorFrames, APauseOf50MsEndsAFrame)
{
    MonitorOptions options;
    options.hex = true;
    options.timestamps = true;
    const auto lines = Run(options, {{0, "\x55\xAB"},
                                     {49, "\x02"},
                                     {98, "\x20"},                // each within 50 ms
                                     {148, std::string(1, '\0')}, // 50 ms after: a new frame
                                     {400, "\x41\x42"}});
    const std::vector<std::string> expected = {
        "2026-12-25T01:02:03.004Z t+0ms gap 0ms RX 55 AB 02 20",
        "2026-12-25T01:02:03.152Z t+148ms gap 50ms RX 00",
        "2026-12-25T01:02:03.404Z t+400ms gap 252ms RX 41 42",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(MonitorFrames, TextFramesShowCharactersAndEscapeControls)
{
    MonitorOptions options; // text form, no time of day
    const auto lines = Run(options, {{5, "OK\r\n"}, {100, std::string("\xC4\xE3\x00\\", 4)}});
    const std::vector<std::string> expected = {
        "t+5ms gap 5ms RX OK\\r\\n",
        "t+100ms gap 95ms RX 你\\\\", // the zero byte adds nothing, as in the dialog's view
    };
    EXPECT_EQ(lines, expected);
}

} // namespace
