// The monitor's frames on a clock the test moves: the dialog's receive path
// splits them on 50 ms pauses, the monitor gives each its time and gap.
#include "cli/monitor.h"
#include "ctl_run.h"

#include <cstdlib>
#include <nlohmann/json.hpp>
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
    const auto lines = Run(options, {{5, "OK\r\n"}, {100, std::string("\xC4\xE3\x00\\\x80\xFF", 6)}});
    const std::vector<std::string> expected = {
        "t+5ms gap 5ms RX OK\\r\\n",
        "t+100ms gap 95ms RX 你\\x00\\\\\\x80\\xFF", // a byte that is no character shows as such
    };
    EXPECT_EQ(lines, expected);
}

// A frame that runs on (a byte every 20 ms) is shown in pieces as the view
// shows it, each with the time of its own first byte, marked as going on.
TEST_F(MonitorFrames, ARunningFrameIsShownInPiecesEachWithItsOwnTime)
{
    MonitorOptions options;
    options.hex = true;
    std::vector<std::pair<int64_t, std::string>> script;
    for (int i = 0; i < 25; ++i)
        script.push_back({20 * i, std::string(1, static_cast<char>(i))});
    const auto lines = Run(options, script);
    ASSERT_GE(lines.size(), 2u);
    int64_t last = -1;
    size_t bytes = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        const int64_t t = std::stoll(lines[i].substr(2));
        EXPECT_GT(t, last); // each its own time, in order
        EXPECT_EQ(t % 20, 0);
        last = t;
        EXPECT_NE(lines[i].find(i == 0 ? " RX " : " RX+ "), std::string::npos);
        bytes += (lines[i].size() - lines[i].find(" RX") - 3) / 3;
    }
    EXPECT_EQ(lines.front().rfind("t+0ms gap 0ms RX 00", 0), 0u);
    EXPECT_EQ(bytes, 25u);
}

// JSON lines carry the time of day, the direction, the gap, the bytes both
// ways; a line sent while a frame arrives comes after what had come of it.
TEST_F(MonitorFrames, JsonLinesAndASentLineInTimeOrder)
{
    MonitorOptions options;
    options.json = true;
    options.eol = "\r";
    std::vector<std::string> lines;
    Monitor monitor(host, dlg, options, kWallStart, [&](const std::string& l) { lines.push_back(l); });
    monitor.SetUpView();
    MoveTo(10);
    for (unsigned char b : std::string("\x41\x00\xC4", 3))
        host.SendMessage(WM_USER + 7, b, 1);
    MoveTo(30);
    std::string why;
    EXPECT_TRUE(monitor.SendLine("hi", why)) << why;
    MoveTo(1000);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(lines[0]),
              nlohmann::json::parse(R"({"t":"2026-12-25T01:02:03.014Z","dir":"rx","gap_ms":10,"hex":"41 00 C4",)"
                                    R"("text":"A\\x00\\xC4","continued":false})"));
    EXPECT_EQ(nlohmann::json::parse(lines[1]),
              nlohmann::json::parse(R"({"t":"2026-12-25T01:02:03.034Z","dir":"tx","gap_ms":20,"hex":"68 69 0D",)"
                                    R"("text":"hi\\r","continued":false})"));
}

TEST(MonitorHex, OnlyWholePairsOfHexDigitsAreSent)
{
    struct Case {
        const char* text;
        bool ok;
        std::string bytes;
    };
    const Case cases[] = {
        {"55 AA 03", true, "\x55\xAA\x03"}, {"55aa03", true, "\x55\xAA\x03"}, {" 0d\t0A ", true, "\r\n"},
        {"55 A", false, ""},                {"5G", false, ""},                {"hello", false, ""},
    };
    for (const Case& c : cases) {
        std::string bytes;
        EXPECT_EQ(Monitor::ParseHexPairs(c.text, bytes), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(bytes, c.bytes) << c.text;
    }
}

} // namespace
