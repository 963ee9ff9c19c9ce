// The receive view's own menu on the virtual clock: the session log file,
// the time before each frame, and saving the view. The virtual host's wall
// clock reads 2026-12-25 02:40:00.000 (local time) at virtual time 0.
#include "radio_session.h"
#include "terminal_session.h"

#include "platform/encoding.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#ifndef _WIN32
#include "platform/posix/errno_text.h"

#include <cerrno>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace
{

// The menu entry's state as the host shows it.
const MenuCommand* Entry(const VirtualHost& host, int commandId)
{
    for (const MenuCommand& c : host.ContextMenu(IDC_RX_VIEW))
        if (c.id == commandId) return &c;
    return nullptr;
}

#ifndef _WIN32
// The system's words for an errno value, as the boxes show them.
std::string SystemWords(int error)
{
    return Cp936ToUtf8(ErrnoText(error));
}
#endif

std::string FileText(const std::string& path)
{
    return DialogHarness::ReadFile(path).value_or("<missing>");
}

class SessionLogWithRadio : public RadioSession
{
  protected:
    std::string LogPath() const { return h.DataFolder() + "session.log"; }
    void StartLog(const std::string& path)
    {
        host.AnswerSaveFileName(path);
        ASSERT_TRUE(host.ChooseMenu(IDC_RX_VIEW, IDM_START_LOG));
    }
};

// Logging from before the open: the probe, the link check and the radio's
// replies, each with its time and gap, and the view's log lines between them.
// The frame times are on too, and the radio's replies are still judged as
// they came (the link comes up), as the time goes only before terminal frames.
TEST_F(SessionLogWithRadio, LogHoldsEveryFrameBothWaysAndEveryLogLine)
{
    StartWith();
    ASSERT_TRUE(host.ChooseMenu(IDC_RX_VIEW, IDM_FRAME_TIMES));
    StartLog(LogPath());
    ClickOpen();
    host.AdvanceTo(openedAt + kLinkUpMs);
    ASSERT_TRUE(host.IsWindowEnabled(IDC_READ)) << View();
    EXPECT_EQ(View(), "电台连通\r\n波特率为：9600\r\n");

    // A log written as it happens: all of it is in the file before it stops.
    const std::string written = FileText(LogPath());
    ASSERT_TRUE(host.ChooseMenu(IDC_RX_VIEW, IDM_STOP_LOG));
    EXPECT_EQ(FileText(LogPath()), written);
    EXPECT_EQ(written, "2026-12-25 02:40:00.100 +0ms TX 55 AA 04 27 00 00 00 2B\r\n"
                       "2026-12-25 02:40:00.100 +0ms RX 55 AB 04 27 0E 12 00 4B\r\n"
                       "2026-12-25 02:40:00.600 +500ms LOG 波特率为：9600\r\n"
                       "2026-12-25 02:40:00.700 +100ms TX 24 35 CA 01 00 01 DB\r\n"
                       "2026-12-25 02:40:01.200 +500ms TX 55 AA 04 27 00 00 00 2B\r\n"
                       "2026-12-25 02:40:01.200 +0ms RX 55 AB 04 27 0E 12 00 4B\r\n"
                       "2026-12-25 02:40:01.700 +500ms TX 55 AA 03 33 00 00 36\r\n"
                       "2026-12-25 02:40:01.700 +0ms RX 55 AB 02 20 00 22\r\n"
                       "2026-12-25 02:40:02.200 +500ms LOG 电台连通\r\n");

    // Stopped: what follows is not logged.
    Press(IDC_READ);
    host.Advance(2000);
    EXPECT_EQ(FileText(LogPath()), written);
}

class SessionTools : public TerminalSession
{
  protected:
    void SetUp() override
    {
        TerminalSession::SetUp();
        OpenPort();
    }
    std::string Path(const std::string& name) const { return h.DataFolder() + name; }
};

// Terminal traffic: frames split on 50 ms pauses whatever their timing inside,
// the bytes as hex even in text display, the send box's frames in both forms.
TEST_F(SessionTools, TerminalFramesAreLoggedWithTheirGaps)
{
    SetBox(IDC_TEXT_DISPLAY, 1);
    const int64_t t0 = host.Now();
    host.AnswerSaveFileName(Path("terminal.log"));
    ASSERT_TRUE(host.ChooseMenu(IDC_RX_VIEW, IDM_START_LOG));

    PeerSends(Bytes("AB"));
    host.Advance(49);
    PeerSends(Bytes("C"));
    host.Advance(100);
    SetBox(IDC_TEXT_SEND, 1);
    host.Type(IDC_SEND_BOX, "Hi");
    host.Click(IDC_SEND);
    host.Advance(250);
    SetBox(IDC_TEXT_SEND, 0);
    host.Type(IDC_SEND_BOX, "55 AA 03");
    host.Click(IDC_SEND);

    const std::string log = FileText(Path("terminal.log"));
    const auto at = [&](int64_t ms) { return LocalDateTimeText(VirtualHost::WallClockAtStart() + t0 + ms); };
    EXPECT_EQ(log, at(0) + " +0ms RX 41 42 43\r\n" + at(149) + " +149ms TX 48 69\r\n" + at(399) +
                       " +250ms TX 55 AA 03\r\n");
    // Nothing of what the view and the counters show changed.
    EXPECT_EQ(ViewBytes(), "ABC");
    EXPECT_EQ(Label(IDC_RX_FRAMES), "1");
    EXPECT_EQ(Label(IDC_TX_BYTES), "5");
}

// A frame that runs on is in the file as it comes (by the time the view shows
// it), not held until it ends; something sent meanwhile ends its line and the
// frame goes on in a line of its own; stopping the log mid-frame leaves the
// file ending in a whole line.
TEST_F(SessionTools, RunningFrameIsWrittenAsItComes)
{
    const int64_t t0 = host.Now();
    host.AnswerSaveFileName(Path("stream.log"));
    ASSERT_TRUE(host.ChooseMenu(IDC_RX_VIEW, IDM_START_LOG));
    for (int i = 0; i < 5; ++i) {
        PeerSends(Bytes("A"));
        host.Advance(30);
    }
    const auto at = [&](int64_t ms) { return LocalDateTimeText(VirtualHost::WallClockAtStart() + t0 + ms); };
    EXPECT_EQ(FileText(Path("stream.log")), at(0) + " +0ms RX 41 41 41 41 41");

    SetBox(IDC_TEXT_SEND, 1);
    host.Type(IDC_SEND_BOX, "Hi");
    host.Click(IDC_SEND);
    host.Advance(10);
    PeerSends(Bytes("B"));
    host.Advance(10);
    ASSERT_TRUE(host.ChooseMenu(IDC_RX_VIEW, IDM_STOP_LOG));
    EXPECT_EQ(FileText(Path("stream.log")), at(0) + " +0ms RX 41 41 41 41 41\r\n" + at(150) +
                                                " +150ms TX 48 69\r\n" + at(160) + " +10ms RX 42\r\n");
    host.Advance(100);
    EXPECT_EQ(Label(IDC_RX_FRAMES), "1");
}

#ifndef _WIN32
// A write that fails stops the log and is told once; the menu offers a new
// log. The disk fills up here through the file size limit.
TEST_F(SessionTools, FailedWriteIsToldOnceAndStopsTheLog)
{
    host.AnswerSaveFileName(Path("full.log"));
    ASSERT_TRUE(host.ChooseMenu(IDC_RX_VIEW, IDM_START_LOG));
    EXPECT_FALSE(Entry(host, IDM_START_LOG)->enabled);
    rlimit was{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    void (*wasSignal)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit full = was;
    full.rlim_cur = 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    for (int i = 0; i < 3; ++i) {
        host.Click(IDC_SEND);
        PeerSends(Bytes("x"));
        host.Advance(100);
    }
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, wasSignal);
    ASSERT_EQ(host.Boxes().size(), 1u);
    EXPECT_EQ(host.Boxes()[0].TextUtf8(), "写入会话记录失败，已停止记录：" + SystemWords(EFBIG));
    EXPECT_TRUE(Entry(host, IDM_START_LOG)->enabled);
    EXPECT_FALSE(Entry(host, IDM_STOP_LOG)->enabled);
    EXPECT_EQ(Label(IDC_TX_FRAMES), "3");
}

// The log writes only a file of its own: a device, a FIFO or a folder in its
// place is refused at once and left as it was (a FIFO would stop the program,
// a device would be written), a link is replaced rather than written through,
// a missing folder is not made.
TEST_F(SessionTools, TheLogStartsOnlyInAFileOfItsOwn)
{
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(Path("folder"));
    const std::string notAFile = "无法创建记录文件：此处是设备、管道或文件夹，不是普通文件，未作改动";
    const struct {
        std::string path;
        std::string box;
    } cases[] = {
        {"/dev/full", notAFile},
        {Path("fifo"), notAFile},
        {Path("folder"), notAFile},
        {Path("no-such-folder/x.log"), "无法创建记录文件：" + SystemWords(ENOENT)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        host.AnswerSaveFileName(c.path);
        const size_t before = host.Boxes().size();
        ASSERT_TRUE(host.ChooseMenu(IDC_RX_VIEW, IDM_START_LOG));
        ASSERT_EQ(host.Boxes().size(), before + 1);
        EXPECT_EQ(host.Boxes().back().TextUtf8(), c.box);
        EXPECT_TRUE(Entry(host, IDM_START_LOG)->enabled);
    }
    EXPECT_TRUE(std::filesystem::is_fifo(Path("fifo")));
    EXPECT_TRUE(std::filesystem::is_empty(Path("folder")));
    EXPECT_FALSE(std::filesystem::exists(Path("no-such-folder")));

    std::ofstream(Path("theirs.txt")) << "theirs\n";
    std::filesystem::create_symlink(Path("theirs.txt"), Path("link.log"));
    host.AnswerSaveFileName(Path("link.log"));
    ASSERT_TRUE(host.ChooseMenu(IDC_RX_VIEW, IDM_START_LOG));
    PeerSends(Bytes("x"));
    host.Advance(100);
    EXPECT_FALSE(std::filesystem::is_symlink(Path("link.log")));
    EXPECT_NE(FileText(Path("link.log")).find(" RX 78"), std::string::npos);
    EXPECT_EQ(FileText(Path("theirs.txt")), "theirs\n");
}

#endif

// The time goes before each received frame, as the frame starts; counting and
// the frames themselves are as without it, and turning it off ends it.
TEST_F(SessionTools, FrameTimesGoBeforeEachFrame)
{
    SetBox(IDC_TEXT_DISPLAY, 1);
    SetBox(IDC_FRAME_BREAK, 1);
    ASSERT_TRUE(host.ChooseMenu(IDC_RX_VIEW, IDM_FRAME_TIMES));
    EXPECT_TRUE(Entry(host, IDM_FRAME_TIMES)->checked);
    const int64_t t0 = host.Now();
    PeerSends(Bytes("AB"));
    host.Advance(30);
    PeerSends(Bytes("C"));
    host.Advance(170);
    PeerSends(Bytes("D"));
    host.Advance(100);
    ASSERT_TRUE(host.ChooseMenu(IDC_RX_VIEW, IDM_FRAME_TIMES));
    PeerSends(Bytes("E"));
    host.Advance(100);

    const auto time = [&](int64_t ms) {
        return "[" + LocalTimeOfDayText(VirtualHost::WallClockAtStart() + t0 + ms) + "] ";
    };
    EXPECT_EQ(ViewBytes(), time(0) + "ABC\r\n" + time(200) + "D\r\nE\r\n");
    EXPECT_EQ(Label(IDC_RX_FRAMES), "3");
    EXPECT_EQ(Label(IDC_RX_BYTES), "5");
}

// A frame's time is when its first byte came, however late the byte was
// handed over: in the view and in the log.
TEST_F(SessionTools, AFrameIsTimedByItsFirstByteArrivingNotByItsHandOver)
{
    SetBox(IDC_TEXT_DISPLAY, 1);
    ASSERT_TRUE(host.ChooseMenu(IDC_RX_VIEW, IDM_FRAME_TIMES));
    host.AnswerSaveFileName(Path("late.log"));
    ASSERT_TRUE(host.ChooseMenu(IDC_RX_VIEW, IDM_START_LOG));
    const int64_t t0 = host.Now();
    host.Advance(30);
    const SentMessage late{WM_USER + 7, 'A', MonotonicTime(std::chrono::milliseconds(t0))};
    host.SendMessages(&late, 1, 1);
    host.Advance(100);
    const int64_t wall = VirtualHost::WallClockAtStart() + t0;
    EXPECT_EQ(ViewBytes(), "[" + LocalTimeOfDayText(wall) + "] A");
    EXPECT_EQ(FileText(Path("late.log")), LocalDateTimeText(wall) + " +0ms RX 41\r\n");
}

// The view as a UTF-8 file with CR LF line ends, Chinese received as CP936
// included; a cancelled prompt writes nothing, a file that cannot be written says so.
TEST_F(SessionTools, SaveViewWritesWhatTheViewShows)
{
    SetBox(IDC_TEXT_DISPLAY, 1);
    PeerSends(Bytes(Utf8ToCp936("电台 ok\r\n第二行")));
    host.Advance(100);

    host.AnswerSaveFileName(Path("view.txt"));
    ASSERT_TRUE(host.ChooseMenu(IDC_RX_VIEW, IDM_SAVE_VIEW));
    EXPECT_EQ(FileText(Path("view.txt")), "电台 ok\r\n第二行");
    EXPECT_EQ(host.SaveFilePrompts().back(), "保存接收区");

    host.AnswerSaveFileName(std::nullopt);
    ASSERT_TRUE(host.ChooseMenu(IDC_RX_VIEW, IDM_SAVE_VIEW));
    std::filesystem::create_directory(Path("folder"));
    const struct {
        std::string path;
        std::string box;
    } failures[] = {
#ifdef _WIN32
        {Path("no-such-folder/view.txt"), "无法保存接收区到此文件："}, // and the system's words
#else
        {Path("no-such-folder/view.txt"), "无法保存接收区到此文件：" + SystemWords(ENOENT)},
#endif
        {Path("folder"), "无法保存接收区到此文件：此处是设备、管道或文件夹，不是普通文件，未作改动"},
    };
    for (const auto& f : failures) {
        host.AnswerSaveFileName(f.path);
        const size_t before = host.Boxes().size();
        ASSERT_TRUE(host.ChooseMenu(IDC_RX_VIEW, IDM_SAVE_VIEW));
        ASSERT_EQ(host.Boxes().size(), before + 1);
        EXPECT_EQ(host.Boxes().back().TextUtf8().substr(0, f.box.size()), f.box);
    }
    EXPECT_TRUE(std::filesystem::is_empty(Path("folder")));
    EXPECT_FALSE(std::filesystem::exists(Path("no-such-folder")));
}

// The link test opens radio A's port itself: while the dialog holds it the
// user is asked to close it; a host without the window (the Win32 one) then
// says where the test is.
TEST_F(SessionTools, LinkTestAsksToCloseThePortAndPointsToK360ctl)
{
    const char* boxes[] = {"链路测试自己打开两台电台的串口：请先关闭串口 COM1，再开始链路测试。",
                           "链路测试在命令行工具中（k360ctl.exe）：\nk360ctl linktest COM1 COMn"};
    for (const char* box : boxes) {
        const size_t before = host.Boxes().size();
        ASSERT_TRUE(host.ChooseMenu(IDC_RX_VIEW, IDM_LINK_TEST));
        ASSERT_EQ(host.Boxes().size(), before + 1);
        EXPECT_EQ(host.Boxes().back().TextUtf8(), box);
        host.Click(IDC_OPEN_CLOSE);
    }
}

// What the menu offers at start: everything off, stop not yet possible;
// find and zoom, the link test, then the guide and About, each group after a separator.
TEST_F(SessionTools, MenuStartsWithEverythingOff)
{
    struct Want {
        int id;
        const char* text;
        bool checkable, enabled;
    };
    const Want wants[] = {{IDM_SAVE_VIEW, "保存接收区…", false, true},
                          {IDM_START_LOG, "记录会话到文件…", false, true},
                          {IDM_STOP_LOG, "停止记录", false, false},
                          {IDM_FRAME_TIMES, "帧前显示时间", true, true},
                          {IDM_AUTO_REOPEN, "设备重新连接时自动打开", true, true},
                          {0, "", false, true},
                          {IDM_FIND, "查找…\tCtrl+F", false, true},
                          {IDM_ZOOM_IN, "放大\tCtrl+=", false, true},
                          {IDM_ZOOM_OUT, "缩小\tCtrl+-", false, true},
                          {IDM_ZOOM_RESET, "原始大小\tCtrl+0", false, false},
                          {0, "", false, true},
                          {IDM_LINK_TEST, "链路测试…", false, true},
                          {0, "", false, true},
                          {IDM_GUIDE, "使用说明\tF1", false, true},
                          {IDM_ABOUT, "关于…", false, true}};
    const std::vector<MenuCommand>& menu = host.ContextMenu(IDC_RX_VIEW);
    ASSERT_EQ(menu.size(), std::size(wants));
    for (size_t i = 0; i < menu.size(); ++i) {
        SCOPED_TRACE(wants[i].text);
        EXPECT_EQ(menu[i].id, wants[i].id);
        EXPECT_EQ(Cp936ToUtf8(menu[i].text.bytes()), wants[i].text);
        EXPECT_EQ(menu[i].checkable, wants[i].checkable);
        EXPECT_FALSE(menu[i].checked);
        EXPECT_EQ(menu[i].enabled, wants[i].enabled);
    }
}

} // namespace
