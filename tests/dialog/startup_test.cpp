// Start-up and shut-down of the dialog on the virtual-clock host: the state of
// every control afterwards, the key filter, the timers without a case, and the
// two files carried from one run to the next.
#include "app/config_app.h"
#include "app/dialog_template.h"
#include "dialog_harness.h"
#include "platform/data_folder.h"
#include "memory_line.h"
#include "platform/encoding.h"
#include "radio/serial_rates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace
{

using Items = std::vector<std::string>;
// Both rate selectors list the rate table.
const Items kBauds = [] {
    // A lambda fills the list because the rates come from another table. The selection indexes
    // used further down therefore follow the order of kSerialRates: 0 is 9600, 1 is 19200 and 2 is
    // 38400.
    Items items;
    for (const SerialRate& r : kSerialRates)
        items.emplace_back(r.text);
    return items;
}();
const Items kChannels = {"1通道", "2通道", "3通道", "4通道", "5通道", "6通道", "7通道", "8通道"};

// The state of one control at the end of start-up.
struct Expected {
    int id;
    std::string text; // for a list: its selected item
    bool enabled;
    bool visible;
    // The check state as GetCheck returns it; controls that are no check box stand here with 0.
    int check;
    Items items;
    // Index into items, or -1 when nothing is selected. Controls that are no list also carry -1,
    // so one comparison serves both kinds.
    int selection;
};

// The control table, with no port found and no files.
const std::vector<Expected>& StartupTable()
{
    // Built at the first call, which comes from inside a test, so kBauds and kChannels are already
    // initialised when their copies are taken.
    static const std::vector<Expected> t = {
        {IDC_PORT, "", true, true, 0, {}, -1},
        {IDC_BAUD, "9600", true, true, 0, kBauds, 0},
        {IDC_OPEN_CLOSE, "打开串口", true, true, 0, {}, -1},
        {IDC_AUTO_CLEAR, "自动清空", true, true, 1, {}, -1},
        {IDC_TEXT_DISPLAY, "文本显示", false, true, 1, {}, -1},
        {IDC_FRAME_BREAK, "帧换行", false, true, 0, {}, -1},
        {IDC_CLEAR_RX, "清空接收区", true, true, 0, {}, -1},
        {IDC_CLEAR_COUNTERS, "清空计数", true, true, 0, {}, -1},
        {IDC_TEXT_SEND, "文本", false, true, 1, {}, -1},
        {IDC_AUTO_SEND, "自动发送", false, true, 0, {}, -1},
        {IDC_PERIOD, "1000", true, true, 0, {}, -1},
        {IDC_SEND, "发送", true, true, 0, {}, -1},
        {IDC_SEND_BOX, "", true, true, 0, {}, -1},
        {IDC_READ, "读取", false, true, 0, {}, -1},
        {IDC_SET, "设置", false, true, 0, {}, -1},
        {IDC_RADIO_BAUD, "", true, true, 0, kBauds, -1},
        {IDC_SWITCH_RADIO_BAUD, "切换", false, true, 0, {}, -1},
        {IDC_CHANNEL, "", true, true, 0, kChannels, -1},
        {IDC_SWITCH_CHANNEL, "切换", false, true, 0, {}, -1},
        {1034, "", true, true, 0, {}, -1},
        {1035, "", true, true, 0, {}, -1},
        {1036, "", true, true, 0, {}, -1},
        {1037, "", true, true, 0, {}, -1},
        {1038, "", true, true, 0, {}, -1},
        {1039, "", true, true, 0, {}, -1},
        {1040, "", true, true, 0, {}, -1},
        {1041, "", true, true, 0, {}, -1},
        {IDOK, "确定", true, false, 0, {}, -1},
        {IDCANCEL, "取消", true, false, 0, {}, -1},
        {IDC_RX_VIEW, "", true, true, 0, {}, -1},
        {IDC_RX_FRAMES, "0", true, true, 0, {}, -1},
        {IDC_RX_BYTES, "0", true, true, 0, {}, -1},
        {IDC_TX_FRAMES, "0", true, true, 0, {}, -1},
        {IDC_TX_BYTES, "0", true, true, 0, {}, -1},
        {IDC_ICON_CLOSED, "", true, true, 0, {}, -1},
        {IDC_ICON_OPEN, "", true, false, 0, {}, -1},
        {IDC_AIR_BAUD, "", true, true, 0, {"9600", "19200"}, -1},
        {IDC_SWITCH_AIR_BAUD, "切换", false, true, 0, {}, -1},
        {IDC_START_TEST, "启动测试", false, true, 0, {}, -1},
        {IDC_STOP_TEST, "停止测试", false, true, 0, {}, -1},
        {IDC_DEFAULTS, "默然值", true, true, 0, {}, -1},
    };
    return t;
}

// Compares one control field by field. The checks are EXPECT, not ASSERT, so one run reports every
// field that differs, and the trace adds the control's number to each failure. It also serves a
// start from a saved settings file, which has to look the same.
void ExpectControl(const VirtualHost& host, const Expected& e)
{
    SCOPED_TRACE("control " + std::to_string(e.id));
    EXPECT_EQ(host.TextUtf8(e.id), e.text);
    EXPECT_EQ(host.IsWindowEnabled(e.id), e.enabled);
    EXPECT_EQ(host.IsWindowVisible(e.id), e.visible);
    EXPECT_EQ(host.GetCheck(e.id), e.check);
    EXPECT_EQ(host.ItemsUtf8(e.id), e.items);
    EXPECT_EQ(host.GetCurSel(e.id), e.selection);
}

// Everything a user could see, for "nothing changed" checks.
using Snapshot = std::map<int, std::tuple<std::string, bool, bool, int, Items, int>>;

// Walks the dialog template rather than StartupTable, so a control added to the template is
// watched without a change here. Message boxes and timers are not part of the result; tests that
// care about them check them separately.
Snapshot Snap(const VirtualHost& host)
{
    Snapshot s;
    for (const ControlTemplate& c : ConfigDialogTemplate().controls) {
        // The map has one slot per id, so controls that share id 0 would overwrite each other.
        if (c.id == 0) continue;
        s[c.id] = {host.Get(c.id).bytes(), host.IsWindowEnabled(c.id), host.IsWindowVisible(c.id),
                   host.GetCheck(c.id),    host.ItemsUtf8(c.id),       host.GetCurSel(c.id)};
    }
    return s;
}

// Checks the table in both directions: each row against its control, then each template control
// against the rows. A new control with an id of its own fails the test until it gets a row.
TEST(Startup, EveryControlIsInItsInitialState)
{
    DialogHarness h;
    h.Start();
    EXPECT_EQ(h.host.InitDialogResult(), 1);
    std::map<int, bool> covered;
    for (const Expected& e : StartupTable()) {
        ExpectControl(h.host, e);
        covered[e.id] = true;
    }
    for (const ControlTemplate& c : ConfigDialogTemplate().controls)
        if (c.id != 0) {
            // For an id without a row, operator[] inserts false, and that is what makes the check
            // fail.
            EXPECT_TRUE(covered[c.id]) << "control " << c.id << " is missing from the table";
        }

    EXPECT_TRUE(h.host.Boxes().empty());
    for (unsigned id = kFirstTimer; id <= kLastTimer; ++id)
        EXPECT_FALSE(h.host.TimerArmed(id)) << id;
    EXPECT_EQ(h.host.BigIcon(), IDI_APPLE);
    EXPECT_EQ(h.host.SmallIcon(), IDI_APPLE);
    EXPECT_EQ(h.host.GetLineCount(IDC_RX_VIEW), 1);

    // The members are read directly, as values such as the parity and the retry count have no
    // control in the table that shows them.
    const CConfigDlg& d = h.dlg;
    EXPECT_EQ(d.m_bPortOpen, 0);
    EXPECT_EQ(d.m_cParity, 'N');
    EXPECT_EQ(d.m_nDataBits, 8);
    EXPECT_EQ(d.m_nStopBits, 1);
    EXPECT_EQ(d.m_dwCommEvents, 3u);
    EXPECT_EQ(d.m_nAutoSendMs, 1000u);
    EXPECT_EQ(std::tie(d.m_nRxFrames, d.m_nRxBytes, d.m_nTxFrames, d.m_nTxBytes),
              std::make_tuple(0, 0, 0, 0));
    EXPECT_EQ(d.m_bRadioBusy, 0);
    EXPECT_EQ(d.m_nRetries, 3);
    EXPECT_EQ(d.m_bAutoSend, 0);
    EXPECT_EQ(d.m_hIcon, IDI_APPLE);
    EXPECT_TRUE(d.m_strNum.IsEmpty()) << "the scratch text is emptied after the send box is restored";
}

TEST(Startup, PortSelectorSelectsItsFirstPortWhenThereIsOne)
{
    DialogHarness h;
    // Attached in falling order on purpose: a list that kept the order of attachment would show
    // COM3 first and select it.
    h.AttachWire(3);
    h.AttachWire(1);
    h.Start();
    // The outer parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments.
    EXPECT_EQ(h.host.ItemsUtf8(IDC_PORT), (Items{"COM1", "COM3"}));
    EXPECT_EQ(h.host.GetCurSel(IDC_PORT), 0);
    EXPECT_EQ(h.host.TextUtf8(IDC_PORT), "COM1");
    EXPECT_TRUE(h.host.Boxes().empty());
}

TEST(Startup, TheApplicationColoursEveryDialogAndRunsOneModally)
{
    DialogHarness h; // for its data folder only
    // Declared after h, so the host and the application are destroyed before the harness is.
    VirtualHost host;
    bool ran = false;
    // The script has to be in place before InitInstance, which runs the dialog modally and returns
    // only after it closed. The flag proves that the script ran; without it the check inside could
    // be skipped unnoticed.
    host.SetModalScript([&] {
        ran = true;
        EXPECT_EQ(host.TextUtf8(IDC_OPEN_CLOSE), "打开串口");
    });
    CConfigApp app(host);
    // Read before InitInstance, so the colours have to be in place once the application object is
    // constructed, before a dialog exists.
    const Rgb back = host.Background(), text = host.TextColour();
    EXPECT_EQ(std::tie(back.r, back.g, back.b), std::make_tuple(28, 173, 176));
    EXPECT_EQ(std::tie(text.r, text.g, text.b), std::make_tuple(0, 0, 0));
    EXPECT_EQ(app.InitInstance(), 0);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(host.WasClosed());
    // An empty send box is still written as one line, so the file holds a bare line end and is not
    // empty.
    EXPECT_EQ(h.ReadSendBoxFile(), "\r\n"); // its OnDestroy ran
}

// Presses both keys in the dialog itself and in each control with an id, then compares the whole
// visible state with the one before. PressKey returns true when the dialog's filter took the key
// and false when it goes on to the control.
TEST(Keys, EscapeAndEnterAreConsumedEverywhere)
{
    DialogHarness h;
    h.Start();
    h.host.Type(IDC_SEND_BOX, "55 AA");
    const Snapshot before = Snap(h.host);
    std::vector<int> targets = {0}; // 0: the dialog itself
    for (const ControlTemplate& c : ConfigDialogTemplate().controls)
        if (c.id != 0) targets.push_back(c.id);
    for (int id : targets) {
        for (int key : {VK_ESCAPE, VK_RETURN}) {
            EXPECT_TRUE(h.host.PressKey(id, key)) << "key " << key << " in control " << id;
            // ASSERT, because once the dialog is closed the remaining key presses would prove
            // nothing.
            ASSERT_TRUE(h.host.IsOpen()) << "key " << key << " in control " << id << " closed the dialog";
        }
    }
    EXPECT_EQ(Snap(h.host), before); // no line break in 1025, no button pressed
    EXPECT_EQ(h.host.Get(IDC_SEND_BOX), Text("55 AA"));
    EXPECT_TRUE(h.host.Boxes().empty());
    // The snapshot does not show timers. Letting a second of virtual time pass shows that no key
    // press armed one due within it.
    h.host.Advance(1000);
    EXPECT_TRUE(h.host.FiredTimers().empty());
}

TEST(Keys, OtherKeysGoOnToTheControls)
{
    DialogHarness h;
    h.Start();
    constexpr int kLetterA = 0x41;
    EXPECT_FALSE(h.host.PressKey(IDC_SEND_BOX, kLetterA));
    EXPECT_TRUE(h.host.IsOpen());
}

TEST(Shutdown, ClosingSavesTheSendBoxWithCrLfLineEnds)
{
    // Each LF is written as CR LF and one more CR LF ends the text, so "a\nb" becomes
    // "a\r\nb\r\n". A CR LF already in the text must not turn into CR CR LF, and a CR on its own
    // passes through unchanged. Chinese text goes into the file as CP936.
    const struct {
        std::string typed; // UTF-8
        std::string file;  // bytes
    } cases[] = {
        {"a\nb", "a\r\nb\r\n"},
        {"", "\r\n"},
        {"55 AA 03 24 00 00 27", "55 AA 03 24 00 00 27\r\n"},
        {"发送中文", Utf8ToCp936("发送中文") + "\r\n"},
        {"a\r\nb", "a\r\nb\r\n"}, // a line break the edit hands out as CR LF stays one CR LF
        {"x\ry", "x\ry\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.typed));
        DialogHarness h;
        // The seeded contents show that closing replaces the file: had it been appended to, or had
        // the restored line stayed in the box, "old contents" would still be there.
        h.SeedSendBoxFile("old contents\r\n");
        h.Start();
        h.host.TypeUtf8(IDC_SEND_BOX, c.typed);
        h.Close();
        EXPECT_EQ(h.ReadSendBoxFile(), c.file);
        EXPECT_TRUE(h.dlg.m_strNum.IsEmpty());
        EXPECT_TRUE(h.host.Boxes().empty());
    }
}

TEST(Shutdown, OnlyTheFirstLineOfASavedSendBoxComesBack)
{
    // The bytes leave the inner scope in this string and are seeded into the second harness, so
    // the two runs share nothing but the file's contents.
    std::optional<std::string> saved;
    {
        DialogHarness first;
        first.Start();
        first.host.TypeUtf8(IDC_SEND_BOX, "第一行 55 AA\nsecond line\nthird");
        first.Close();
        saved = first.ReadSendBoxFile();
    }
    ASSERT_TRUE(saved);
    DialogHarness next;
    // Seeding has to come before Start, since the file is read during start-up.
    next.SeedSendBoxFile(*saved);
    next.Start();
    EXPECT_EQ(next.host.TextUtf8(IDC_SEND_BOX), "第一行 55 AA");
}

TEST(Shutdown, OnDestroyKillsEveryTimerAndNoCaseRunsAfterIt)
{
    DialogHarness h;
    h.Start();
    // As running procedures would have them: every identifier armed.
    for (unsigned id = kFirstTimer; id <= kLastTimer; ++id)
        h.host.SetTimer(id, 50 + id);
    h.Close();
    EXPECT_TRUE(h.host.TimersArmedAfterDestroy().empty());
    // The host still answers for its controls after the close, which lets the state be compared
    // again once ten more virtual seconds have gone by.
    const Snapshot closed = Snap(h.host);
    h.host.Advance(10000);
    EXPECT_TRUE(h.host.FiredTimers().empty());
    EXPECT_EQ(Snap(h.host), closed);
}

// Closes in the middle of a chain in which one timer's handler arms the next. Killing only the
// timer that started it would not do: by then timer 2 has run and timer 3 is the one waiting.
TEST(Shutdown, ClosingDuringLinkEstablishmentStopsItsChain)
{
    DialogHarness h;
    const std::shared_ptr<MemoryWire> wire = h.AttachWire(1);
    h.Start();
    h.host.Click(IDC_OPEN_CLOSE);
    ASSERT_TRUE(h.host.TimerArmed(2)) << "the open arms link establishment";
    h.host.Advance(150);
    // PeerTake also empties the wire, so the check after the close sees only bytes sent since this
    // point.
    EXPECT_FALSE(wire->PeerTake().empty()) << "timer 2 sends the first probe";
    ASSERT_TRUE(h.host.TimerArmed(3)) << "and arms the next step";
    // The chain has already fired at this point, so the test compares counts instead of expecting
    // an empty list.
    const size_t firedBeforeClose = h.host.FiredTimers().size();
    h.Close();
    h.host.Advance(5000);
    EXPECT_EQ(h.host.FiredTimers().size(), firedBeforeClose);
    EXPECT_TRUE(wire->PeerTake().empty()) << "a step of the chain ran after the dialog closed";
}

// Arms identifiers that the dialog does not act on and checks that their firing changes nothing
// visible, sends nothing and arms no other timer.
TEST(Timers, TwelveAndThirtyFiveHaveNoCaseAndElevenShowsNothingWithoutAFrame)
{
    DialogHarness h;
    h.Start();
    h.host.Type(IDC_SEND_BOX, "55 AA");
    const Snapshot before = Snap(h.host);
    // 0, kLastTimer + 1 and 1000 lie outside the dialog's own range. Nothing kills them, so they
    // stay armed, and the closing loop, which runs from kFirstTimer to kLastTimer, does not look
    // at them.
    for (unsigned id : {11u, 12u, 35u, 0u, kLastTimer + 1, 1000u})
        h.host.SetTimer(id, 100);
    h.host.Advance(350); // each fires three times: nothing handles them, nothing kills them
    // With a period of 100 ms, 350 ms has room for firings at 100, 200 and 300. Timer 11 stops
    // after the first, while 35 reaches all three.
    EXPECT_EQ(h.host.FireCount(11), 1) << "the running frame's timer kills itself";
    EXPECT_EQ(h.host.FireCount(35), 3);
    EXPECT_EQ(Snap(h.host), before);
    EXPECT_TRUE(h.host.Boxes().empty());
    EXPECT_EQ(h.host.InsertionCount(IDC_RX_VIEW), 0);
    EXPECT_EQ(h.dlg.m_nTxFrames, 0);
    for (unsigned id = kFirstTimer; id <= kLastTimer; ++id)
        if (id != 11 && id != 12 && id != 35) {
            EXPECT_FALSE(h.host.TimerArmed(id)) << id;
        }
}

TEST(Files, MissingAtFirstStartAreCreatedEmptyWithoutAMessage)
{
    DialogHarness h;
    // A precondition: the folder itself must not exist yet, so start-up has to make it as well as
    // the two files.
    ASSERT_FALSE(std::filesystem::exists(h.DataFolder()));
    h.Start();
    // The read gives an optional, and one without a value does not equal "". This therefore proves
    // that the file exists and is empty, not merely that nothing was read.
    EXPECT_EQ(h.ReadSendBoxFile(), "");
    EXPECT_EQ(h.ReadFrequencyFile(), "");
    EXPECT_TRUE(h.host.Boxes().empty());
    EXPECT_EQ(h.host.TextUtf8(IDC_SEND_BOX), "");
    for (int id = IDC_FREQ1; id <= IDC_FREQ8; ++id)
        EXPECT_EQ(h.host.TextUtf8(id), "") << id;
}

TEST(Files, FrequencyLinesFillTheChannelsInOrder)
{
    const std::string eight = "463.1250\r\n464.1250\r\n465.1250\r\n466.1250\r\n"
                              "467.1250\r\n468.1250\r\n469.1250\r\n450.0000\r\n";
    // Line n goes to channel n. Missing lines leave their channels blank, lines past the eighth
    // are ignored, and an empty line still uses up a channel: in the LF case the blank third line
    // leaves channel 3 empty and " 464" lands in channel 4 with its space. The text is not checked
    // for being a number.
    const struct {
        const char* what;
        std::string file;
        Items channels;
    } cases[] = {
        {"three lines",
         "463.1250\r\n464.1250\r\n465.1250\r\n",
         {"463.1250", "464.1250", "465.1250", "", "", "", "", ""}},
        {"more than eight",
         eight + "470.0000\r\n471.0000\r\n",
         {"463.1250", "464.1250", "465.1250", "466.1250", "467.1250", "468.1250", "469.1250", "450.0000"}},
        {"LF only, last line open", "463.13\nabc\n\n 464", {"463.13", "abc", "", " 464", "", "", "", ""}},
        {"any text", Utf8ToCp936("四六三") + "\r\n", {"四六三", "", "", "", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DialogHarness h;
        h.SeedFrequencyFile(c.file);
        h.Start();
        for (int k = 1; k <= 8; ++k) {
            // Channels count from 1 but control ids and array indexes from 0, so channel 1 is
            // IDC_FREQ1 and channels[0]. The eight ids have to be consecutive for this.
            EXPECT_EQ(h.host.TextUtf8(IDC_FREQ1 + k - 1), c.channels[static_cast<size_t>(k - 1)])
                << "channel " << k;
            // The member has to agree with the control, because SaveFrequencies writes from the
            // members.
            EXPECT_EQ(Cp936ToUtf8(h.dlg.m_strFreq[k - 1].bytes()), c.channels[static_cast<size_t>(k - 1)]);
        }
        EXPECT_EQ(h.ReadFrequencyFile(), c.file) << "reading never changes the file";
    }
}

TEST(Files, SendBoxRestoresItsFirstLineOnly)
{
    // The first line counts even when it is empty: the third file gives an empty box although text
    // follows. A lone LF and the end of the file both end a line too.
    const struct {
        std::string file;
        std::string box;
    } cases[] = {
        {"first\r\nsecond\r\n", "first"},
        {"only", "only"},
        {"\r\nafter an empty line\r\n", ""},
        {Utf8ToCp936("中文 55 AA") + "\n", "中文 55 AA"},
    };
    for (const auto& c : cases) {
        DialogHarness h;
        h.SeedSendBoxFile(c.file);
        h.Start();
        EXPECT_EQ(h.host.TextUtf8(IDC_SEND_BOX), c.box) << testing::PrintToString(c.file);
        // The lines that were not shown are still in the file after the start; only a close
        // rewrites it.
        EXPECT_EQ(h.ReadSendBoxFile(), c.file);
    }
}

TEST(Files, SavingFrequenciesWritesTheEightTextsAsTyped)
{
    DialogHarness h;
    h.Start();
    const char* texts[8] = {"463.13",   "464.1250", "465",      "466.1250",
                            "467.1250", "468.1250", "469.1250", "450"};
    // Sets the members and leaves the edit controls alone, as the members are what SaveFrequencies
    // writes. The texts differ in length and decimals so that any rounding or padding would show.
    for (int k = 0; k < 8; ++k)
        h.dlg.m_strFreq[k] = Text(texts[k]);
    h.dlg.SaveFrequencies();
    EXPECT_EQ(h.ReadFrequencyFile(),
              "463.13\r\n464.1250\r\n465\r\n466.1250\r\n467.1250\r\n468.1250\r\n469.1250\r\n450\r\n");
    // "470" is three bytes shorter than the "463.13" it replaces, so writing over the old file
    // without cutting it would leave stray bytes at the end.
    h.dlg.m_strFreq[0] = Text("470");
    h.dlg.SaveFrequencies(); // replaces the file whole
    EXPECT_EQ(h.ReadFrequencyFile(),
              "470\r\n464.1250\r\n465\r\n466.1250\r\n467.1250\r\n468.1250\r\n469.1250\r\n450\r\n");
}

// Reading it is silent; what is lost at the close is told, once.
TEST(Files, AnUnusableDataFolderIsSkippedAtStartAndToldAtClose)
{
    // DataFolder ends in a separator. Taking off the last character gives the folder's own path,
    // and a plain file put there makes every open inside it fail.
    DialogHarness h;
    // The data folder's place is taken by a plain file: nothing can be opened in it.
    DialogHarness::WriteFile(h.DataFolder().substr(0, h.DataFolder().size() - 1), "not a folder");
    h.Start();
    EXPECT_TRUE(h.host.Boxes().empty());
    EXPECT_EQ(h.host.TextUtf8(IDC_SEND_BOX), "");
    h.host.Type(IDC_SEND_BOX, "lost");
    // This save fails before the close but must not show a box of its own: the single box counted
    // after Close names all three files.
    h.dlg.SaveFrequencies();
    h.Close();
    ASSERT_EQ(h.host.Boxes().size(), 1u);
    const std::string told = h.host.Boxes()[0].TextUtf8();
    // Each named as the program names its files (on Windows with its own separators).
    for (const char* name : {"digitalserial.txt：", "frequency.txt：", "settings.ini："})
        EXPECT_NE(told.find("无法保存" + DataFolder() + name), std::string::npos) << told;
    // No value at all, unlike the empty text of a first start: the file was not created.
    EXPECT_FALSE(h.ReadSendBoxFile());
}

// What a user set, as the settings that restore it. Ports COM1 and COM3 exist.
struct Remembered {
    // An index into the port list, not a COM number: with COM1 and COM3 attached, 0 is COM1, 1 is
    // COM3 and -1 is no choice.
    int port;
    // An index into the rate list, so 2 stands for 38400.
    int baud;
    int textDisplay, textSend, autoClear, frameBreak;
    // Kept as the text shown in the control, so a period saved as 0040 has to come back as "40".
    std::string period;
};

// Reads the controls and not the dialog's members, so a setting that was loaded but not shown
// counts as lost.
Remembered Seen(const DialogHarness& h)
{
    return {h.host.GetCurSel(IDC_PORT),        h.host.GetCurSel(IDC_BAUD),
            h.host.GetCheck(IDC_TEXT_DISPLAY), h.host.GetCheck(IDC_TEXT_SEND),
            h.host.GetCheck(IDC_AUTO_CLEAR),   h.host.GetCheck(IDC_FRAME_BREAK),
            h.host.TextUtf8(IDC_PERIOD)};
}

// Lets EXPECT_EQ compare two values. A field added to Remembered has to be added here, in Seen and
// in PrintTo too, or a difference in it goes unnoticed.
bool operator==(const Remembered& a, const Remembered& b)
{
    return std::tie(a.port, a.baud, a.textDisplay, a.textSend, a.autoClear, a.frameBreak, a.period) ==
           std::tie(b.port, b.baud, b.textDisplay, b.textSend, b.autoClear, b.frameBreak, b.period);
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Remembered. Without it a failure would print raw bytes.
void PrintTo(const Remembered& r, std::ostream* os)
{
    *os << "port " << r.port << " baud " << r.baud << " checks " << r.textDisplay << r.textSend << r.autoClear
        << r.frameBreak << " period " << r.period;
}

// The start-up values with both ports attached. The port is 0 here, while StartupTable, which has
// no port, expects -1.
const Remembered kStartUp = {0, 0, 1, 1, 1, 0, "1000"};

std::string SettingsPath(const DialogHarness& h)
{
    return h.DataFolder() + "settings.ini";
}

// Changes each remembered value away from its start-up state, closes, compares the settings file
// byte for byte, then starts a second dialog from those bytes. A value left at its default could
// not show whether it was saved.
TEST(RememberedSettings, WhatTheUserSetComesBackAtTheNextStart)
{
    std::optional<std::string> saved;
    std::string folder, logs;
    {
        DialogHarness first;
        first.AttachWire(1);
        first.AttachWire(3);
        first.Start();
        first.host.Select(IDC_PORT, 1);
        first.host.Select(IDC_BAUD, 2);
        first.host.SetCheck(IDC_TEXT_DISPLAY, 0);
        first.host.SetCheck(IDC_TEXT_SEND, 0);
        first.host.SetCheck(IDC_AUTO_CLEAR, 0);
        first.host.SetCheck(IDC_FRAME_BREAK, 1);
        first.host.Type(IDC_PERIOD, "250");
        first.host.Type(IDC_SEND_BOX, "55 AA");
        // The menu's choices and the folders its prompts last saved in.
        ASSERT_TRUE(first.host.ChooseMenu(IDC_RX_VIEW, IDM_FRAME_TIMES));
        ASSERT_TRUE(first.host.ChooseMenu(IDC_RX_VIEW, IDM_AUTO_REOPEN));
        logs = first.DataFolder() + "logs";
        // Made beforehand so that the session log can be created in it.
        std::filesystem::create_directories(logs);
        // The answer has to be set before the menu entry is chosen, because the prompt is answered
        // while the choice is being handled.
        first.host.AnswerSaveFileName(first.DataFolder() + "view.txt");
        ASSERT_TRUE(first.host.ChooseMenu(IDC_RX_VIEW, IDM_SAVE_VIEW));
        first.host.AnswerSaveFileName(logs + "/session.txt");
        ASSERT_TRUE(first.host.ChooseMenu(IDC_RX_VIEW, IDM_START_LOG));
        first.Close();
        saved = DialogHarness::ReadFile(SettingsPath(first));
        // The settings keep a folder without its closing separator, so it is taken off here to
        // match.
        folder = first.DataFolder().substr(0, first.DataFolder().size() - 1);
        EXPECT_EQ(first.ReadSendBoxFile(), "55 AA\r\n") << "the send box keeps its own file";
        EXPECT_EQ(first.ReadFrequencyFile(), "");
    }
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, "[k360]\r\nport=COM3\r\nport_device=memory:COM3\r\nbaud=38400\r\ntext_display=0\r\ntext_send=0\r\nauto_clear=0\r\n"
                      "frame_break=1\r\nauto_send_ms=250\r\ntimestamps=1\r\nreconnect=1\r\nzoom=0\r\nsave_folder=" +
                          folder + "\r\nlog_folder=" + logs + "\r\n");
    DialogHarness next;
    next.AttachWire(1);
    next.AttachWire(3);
    DialogHarness::WriteFile(SettingsPath(next), *saved);
    next.Start();
    EXPECT_EQ(Seen(next), (Remembered{1, 2, 0, 0, 0, 1, "250"}));
    // The control's text alone is not enough; the value behind it has to follow the restored
    // setting.
    EXPECT_EQ(next.dlg.m_nAutoSendMs, 250u);
    EXPECT_TRUE(next.host.Boxes().empty());
    for (const int entry : {IDM_FRAME_TIMES, IDM_AUTO_REOPEN})
        for (const MenuCommand& c : next.host.ContextMenu(IDC_RX_VIEW))
            if (c.id == entry) EXPECT_TRUE(c.checked) << entry;
    // Each prompt starts where its kind last saved.
    ASSERT_TRUE(next.host.ChooseMenu(IDC_RX_VIEW, IDM_SAVE_VIEW));
    ASSERT_TRUE(next.host.ChooseMenu(IDC_RX_VIEW, IDM_START_LOG));
    // The folders come in the order of the prompts, the view first and the log second. Different
    // folders show that the two kinds are remembered apart.
    EXPECT_EQ(next.host.SaveFileFolders(), (std::vector<std::string>{folder, logs}));
}

// settings.ini remembers the device behind the port's name: when the name now
// means another device, or none, nothing is chosen (the next open would reach
// a device the user never picked) and the start says why.
TEST(RememberedSettings, ARememberedPortThatNowMeansAnotherDeviceIsNotChosen)
{
    // The attached wires report their devices as memory:COM1 and memory:COM3. Only a noted device
    // that no longer matches brings a message; a port name alone that is missing falls back to the
    // first port in silence, as the COM7 case of AnOddFieldIsPassedOverAndTheOthersStillApply
    // shows.
    const struct {
        std::string file;
        int selected;
        std::vector<std::string> boxes;
    } cases[] = {
        {"port=COM3\nport_device=memory:COM3\n", 1, {}},
        {"port=COM3\n", 1, {}}, // written before devices were remembered
        {"port=COM3\nport_device=/dev/serial/by-id/radio\n",
         -1,
         {"上次使用的 COM3（/dev/serial/by-id/radio）现在是另一个设备 memory:COM3，未选择串口，请确认后重新选择。"}},
        {"port=COM5\nport_device=/dev/serial/by-id/radio\n",
         -1,
         {"上次使用的 COM5（/dev/serial/by-id/radio）现在不存在，未选择串口，请重新选择。"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        DialogHarness h;
        h.AttachWire(1);
        h.AttachWire(3);
        DialogHarness::WriteFile(SettingsPath(h), c.file);
        h.Start();
        EXPECT_EQ(h.host.GetCurSel(IDC_PORT), c.selected);
        // Collected into a list so that one comparison covers the number, the order and the
        // wording of the boxes.
        std::vector<std::string> boxes;
        for (const VirtualHost::Box& b : h.host.Boxes())
            boxes.push_back(b.TextUtf8());
        EXPECT_EQ(boxes, c.boxes);
    }
}

// A port chosen from the list whose device is gone by the close is saved
// without a device: the one an earlier save noted belongs to another name,
// and the next start would refuse the port for it.
TEST(RememberedSettings, APortWhoseDeviceWentIsSavedWithoutAnotherPortsDevice)
{
    std::optional<std::string> saved;
    {
        DialogHarness first;
        first.AttachWire(1);
        first.AttachWire(3);
        DialogHarness::WriteFile(SettingsPath(first), "port=COM1\nport_device=memory:COM1\n");
        first.Start();
        first.host.Select(IDC_PORT, 1); // COM3
        // Replaced only after COM3 was selected: the selection stays, but at the close no device
        // can be found for it any more.
        first.dlg.m_portList.SetEnumeration([](std::vector<SerialPortName>& out) {
            out = {{1, "COM1", "memory:COM1"}}; // COM3's device went
            return true;
        });
        first.Close();
        saved = DialogHarness::ReadFile(SettingsPath(first));
    }
    ASSERT_TRUE(saved);
    EXPECT_NE(saved->find("port=COM3"), std::string::npos) << *saved;
    // The old port_device value must go. Kept beside port=COM3, it would make the next start take
    // COM3 for another device and select nothing.
    EXPECT_EQ(saved->find("memory:COM1"), std::string::npos) << *saved;
    DialogHarness next;
    next.AttachWire(1);
    next.AttachWire(3);
    DialogHarness::WriteFile(SettingsPath(next), *saved);
    next.Start();
    EXPECT_EQ(next.host.GetCurSel(IDC_PORT), 1);
    EXPECT_TRUE(next.host.Boxes().empty());
}

TEST(RememberedSettings, AFirstStartShowsTheStartUpStateAndSavingItChangesNothing)
{
    std::optional<std::string> saved;
    {
        DialogHarness first;
        first.Start();
        EXPECT_FALSE(DialogHarness::ReadFile(SettingsPath(first))) << "reading creates no settings file";
        first.Close();
        saved = DialogHarness::ReadFile(SettingsPath(first));
    }
    ASSERT_TRUE(saved);
    DialogHarness next;
    DialogHarness::WriteFile(SettingsPath(next), *saved);
    next.Start();
    // The table without ports serves again, as neither harness has a wire attached.
    for (const Expected& e : StartupTable())
        ExpectControl(next.host, e);
}

// Saving rewrites the dialog's own values where they stand and keeps every
// other line: keys written by something else, comments, a remembered port
// that is not plugged in now.
TEST(RememberedSettings, SavingKeepsWhatTheDialogDoesNotOwn)
{
    // Traces three rules at once. A key is rewritten where it stands, even in another section, as
    // auto_clear under [other] shows. Keys not yet in the file go to the end of [k360], before the
    // blank line. The rest stays byte for byte, including port=COM9, since no port is selected
    // that could replace it.
    DialogHarness h;
    DialogHarness::WriteFile(SettingsPath(h),
                             "; written by hand\r\nport=COM9\r\n[k360]\r\nbaud=19200\r\n"
                             "device_id=ABC\r\n\r\n[other]\r\nauto_clear=1\r\nx=\xB5\xE7\r\n");
    h.Start();
    EXPECT_EQ(h.host.GetCurSel(IDC_BAUD), 1);
    h.host.SetCheck(IDC_AUTO_CLEAR, 0);
    h.Close();
    EXPECT_EQ(DialogHarness::ReadFile(SettingsPath(h)),
              "; written by hand\r\nport=COM9\r\n[k360]\r\nbaud=19200\r\ndevice_id=ABC\r\ntext_display=1\r\n"
              "text_send=1\r\nframe_break=0\r\nauto_send_ms=1000\r\ntimestamps=0\r\nreconnect=0\r\nzoom=0\r\n\r\n[other]\r\n"
              "auto_clear=0\r\nx=\xB5\xE7\r\n");
}

TEST(RememberedSettings, AnOddFieldIsPassedOverAndTheOthersStillApply)
{
    // A bad value is dropped whole, not cut to its valid part: 12abc and 1e3 leave the period at
    // 1000. It does not undo an earlier good one either: baud=1 after 38400 leaves index 2. The
    // overlong line is skipped entirely, so the port stays at 0 although it names COM3, and
    // reading goes on with the next line.
    const struct {
        const char* what;
        // The first case passes its length of 18 because it holds a NUL byte, at which a plain
        // string literal would end.
        std::string file;
        Remembered seen;
    } cases[] = {
        {"not a settings file", std::string("\xFF\xFE\0\x01garbage\r\n\x80=\x81\r\n", 18), kStartUp},
        {"empty", "", kStartUp},
        {"values out of range",
         "port=COM7\nbaud=12345\ntext_display=2\ntext_send=yes\nauto_clear=-1\nframe_break=\nauto_send_ms="
         "0\n",
         kStartUp},
        {"periods that are no plain number",
         "auto_send_ms=-5\nauto_send_ms=1234567890\nauto_send_ms=12abc\nauto_send_ms= \n", kStartUp},
        {"one good field among odd ones",
         "baud=fast\nframe_break=1\nport=\nauto_send_ms=1e3\n",
         {0, 0, 1, 1, 1, 1, "1000"}},
        {"spaces, comments, unknown keys and no section",
         "; remembered\n  port = COM3 \nvolume=11\n[other]\n=1\nbaud\nauto_send_ms=0040\n",
         {1, 0, 1, 1, 1, 0, "40"}},
        {"a later value wins", "baud=19200\nbaud=9600\nbaud=38400\nbaud=1\n", {0, 2, 1, 1, 1, 0, "1000"}},
        {"an overlong line",
         "port=COM3" + std::string(5000, ' ') + "\nauto_clear=0\n",
         {0, 0, 1, 1, 0, 0, "1000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DialogHarness h;
        // Both ports have to exist, or a port that was passed over could not be told from one that
        // was accepted but absent.
        h.AttachWire(1);
        h.AttachWire(3);
        DialogHarness::WriteFile(SettingsPath(h), c.file);
        h.Start();
        EXPECT_EQ(Seen(h), c.seen);
        EXPECT_TRUE(h.host.Boxes().empty());
        EXPECT_EQ(h.ReadSendBoxFile(), "") << "the two files are created as before";
    }
}

} // namespace
