// The virtual-clock host itself: the dialog tests rely on its timer order,
// its marshalling of other threads' calls and its user-action limits.
#include "app/resource.h"
#include "virtual_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

// A dialog that records what reaches it.
class Probe : public DialogProcedure
{
  public:
    explicit Probe(VirtualHost& host) : m_host(host) {}

    int OnInitDialog() override { return 1; }
    int PreTranslateMessage(const WindowMessage& m) override
    {
        // Only key-down messages can be consumed, and only while a test has set the flag. For the
        // rest the host goes on with its default handling.
        return consumeKeys && m.message == WM_KEYDOWN;
    }
    void OnCommand(int id) override { commands.push_back(id); }
    void OnTimer(unsigned id) override
    {
        // Recorded before the hook runs, so a hook that kills or re-arms the timer still leaves
        // this firing in the list with its virtual time.
        timers.push_back({id, m_host.Now()});
        if (onTimer) onTimer(id);
    }
    intptr_t OnMessage(unsigned message, uintptr_t wParam, intptr_t) override
    {
        // Once false it stays false, so a single call on a wrong thread still shows after later
        // calls on the right one.
        onTestThread = onTestThread && std::this_thread::get_id() == m_testThread;
        messages.push_back(static_cast<int>(wParam));
        // Doubling lets a sender match each answer to its request: 5 comes back as 10, while 0 is
        // what a closed host answers.
        return message == WM_USER + 7 ? static_cast<intptr_t>(wParam) * 2 : 0;
    }
    void OnDestroy() override { ++destroyed; }

    bool consumeKeys = false;
    std::vector<int> commands;
    std::vector<VirtualHost::FiredTimer> timers;
    std::vector<int> messages;
    std::function<void(unsigned)> onTimer;
    bool onTestThread = true;
    int destroyed = 0;

  private:
    VirtualHost& m_host;
    // Taken when the probe is built, so the probe must be constructed on the thread that runs the
    // test.
    std::thread::id m_testThread = std::this_thread::get_id();
};

struct Fixture : ::testing::Test {
    VirtualHost host;
    // Declared after the host because it keeps a reference to it.
    Probe probe{host};
    void SetUp() override { host.Start(probe); }
    // Also runs after tests that closed the host themselves, so a second Close must do nothing. It
    // comes before the members are destroyed, so OnDestroy still finds a live probe.
    void TearDown() override { host.Close(); }
};

using VirtualHostTimers = Fixture;

// Timers 14 and 2 are both due at 500. Timer 14 was armed first and must fire first, although its
// id is higher.
TEST_F(VirtualHostTimers, FireInTimeOrderWithTiesInArmingOrder)
{
    host.SetTimer(14, 500);
    host.SetTimer(1, 50);
    host.SetTimer(2, 500);
    // Each timer is killed as it fires. Otherwise timer 1 would repeat every 50 ms and leave nine
    // entries by 499 instead of one.
    probe.onTimer = [&](unsigned id) { host.KillTimer(id); };
    host.Advance(499);
    ASSERT_EQ(probe.timers.size(), 1u);
    host.Advance(1);
    ASSERT_EQ(probe.timers.size(), 3u);
    EXPECT_EQ(probe.timers[0].id, 1u);
    EXPECT_EQ(probe.timers[0].at, 50);
    EXPECT_EQ(probe.timers[1].id, 14u);
    EXPECT_EQ(probe.timers[2].id, 2u);
    EXPECT_EQ(probe.timers[2].at, 500);
    EXPECT_EQ(host.Now(), 500);
}

TEST_F(VirtualHostTimers, ReArmingRestartsThePeriodAndKillingStopsIt)
{
    host.SetTimer(1, 50);
    host.Advance(40);
    host.SetTimer(1, 50); // as every received byte does
    // The clock stands at 80 after this step. The first arming would have fired at 50, but the
    // second one at 40 moved the due time to 90.
    host.Advance(40);
    EXPECT_TRUE(probe.timers.empty());
    EXPECT_EQ(host.TimerDue(1), 90);
    host.Advance(10);
    ASSERT_EQ(probe.timers.size(), 1u);
    EXPECT_EQ(probe.timers[0].at, 90);
    host.KillTimer(1);
    host.Advance(1000);
    EXPECT_EQ(probe.timers.size(), 1u);
    EXPECT_FALSE(host.TimerArmed(1));
}

TEST_F(VirtualHostTimers, UnkilledTimerRepeatsAndReArmInCaseCountsFromNow)
{
    host.SetTimer(10, 30);
    // The period of 30 gives firings at 30, 60 and 90, and leaves the next one due at 120.
    host.Advance(95);
    ASSERT_EQ(probe.timers.size(), 3u);
    EXPECT_EQ(probe.timers[2].at, 90);
    // A case that kills itself and arms the next id one step later.
    probe.onTimer = [&](unsigned id) {
        host.KillTimer(id);
        if (id == 10) host.SetTimer(11, 500);
    };
    host.Advance(25); // 10 fires at 120
    // The new timer counts from the firing at 120, so it is due at 120 + 500 = 620, even though
    // the step began at 95.
    EXPECT_EQ(host.TimerDue(11), 620);
    EXPECT_FALSE(host.TimerArmed(10));
    host.SetTimer(12, 0); // raised to the platform minimum
    EXPECT_EQ(host.TimerPeriod(12), VirtualHost::kMinimumTimerMs);
}

TEST_F(VirtualHostTimers, TestActionsRunInTimeOrderWithTimers)
{
    std::vector<std::string> order;
    probe.onTimer = [&](unsigned id) {
        host.KillTimer(id);
        order.push_back("timer" + std::to_string(id));
    };
    host.SetTimer(3, 100);
    // At takes a point on the clock and After a delay from now. The clock is still 0 here, so the
    // delay of 150 also means time 150.
    host.At(50, [&] { order.push_back("at50"); });
    host.After(150, [&] { order.push_back("at150"); });
    host.Advance(200);
    EXPECT_EQ(order, (std::vector<std::string>{"at50", "timer3", "at150"}));
}

TEST_F(VirtualHostTimers, CloseRunsOnDestroyOnceAndNothingReachesTheDialogAfter)
{
    // Left armed on purpose: closing has to drop it, or the advance below would reach the
    // destroyed dialog.
    host.SetTimer(13, 50);
    host.Close();
    EXPECT_EQ(probe.destroyed, 1);
    EXPECT_FALSE(host.IsOpen());
    host.Advance(1000);
    EXPECT_TRUE(probe.timers.empty());
    EXPECT_FALSE(host.TryClick(IDC_DEFAULTS));
    // An open dialog would answer 10. The closed host must return 0 without waiting for the test
    // thread, which is blocked in join and could not serve the call.
    std::thread([&] { EXPECT_EQ(host.SendMessage(WM_USER + 7, 5, 0), 0); }).join();
    EXPECT_TRUE(probe.messages.empty());
    host.Close();
    EXPECT_EQ(probe.destroyed, 1);
}

using VirtualHostThreads = Fixture;

TEST_F(VirtualHostThreads, SendMessageFromAnotherThreadRunsOnTheTestThreadInOrder)
{
    // Atomic because the monitor writes it while the quiet check reads it. The plain results
    // vector is read only after join, so it needs no lock.
    std::atomic<bool> finished{false};
    std::vector<intptr_t> results;
    std::thread monitor([&] {
        for (int b = 0; b < 100; ++b)
            results.push_back(host.SendMessage(WM_USER + 7, static_cast<uintptr_t>(b), 0));
        finished = true;
    });
    // Keeps Settle serving requests until the last send has returned. The join below blocks this
    // thread, so a send still waiting by then would never be handled.
    host.AddQuietCheck([&] { return finished.load(); });
    EXPECT_TRUE(host.Settle());
    monitor.join();
    ASSERT_EQ(probe.messages.size(), 100u);
    for (int b = 0; b < 100; ++b) {
        // The monitor waits for each answer before it sends the next value, so both lists must
        // follow the sending order exactly.
        EXPECT_EQ(probe.messages[static_cast<size_t>(b)], b);
        EXPECT_EQ(results[static_cast<size_t>(b)], 2 * b);
    }
    EXPECT_TRUE(probe.onTestThread);
}

TEST_F(VirtualHostThreads, BoxFromAnotherThreadIsShownOnTheTestThreadAndMayAdvanceTime)
{
    host.SetTimer(5, 100);
    probe.onTimer = [&](unsigned id) { host.KillTimer(id); };
    std::atomic<bool> returned{false};
    host.OnNextBox([&] {
        EXPECT_FALSE(returned.load()); // the caller waits while the box is up
        host.Advance(200);             // timers go on under the box
    });
    std::thread monitor([&] {
        host.ErrorBox(Text("WARNING"), Text("Application Error"));
        returned = true;
    });
    host.AddQuietCheck([&] { return returned.load(); });
    host.Settle();
    monitor.join();
    const auto boxes = host.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].errorIcon);
    EXPECT_TRUE(boxes[0].fromOtherThread);
    EXPECT_EQ(boxes[0].CaptionUtf8(), "Application Error");
    // The box carries the time it came up, 0, and not the 200 that the clock shows once the hook
    // has advanced it.
    EXPECT_EQ(boxes[0].at, 0);
    // Timer 5 fired at 100 while the box was up, and only once because the hook killed it.
    ASSERT_EQ(probe.timers.size(), 1u);
    EXPECT_EQ(host.Now(), 200);
}

TEST_F(VirtualHostThreads, ClosingReleasesACallerThatIsStillWaiting)
{
    std::atomic<bool> queued{false};
    std::thread monitor([&] {
        // Set before the send, so the close may fall before or after the request is queued. Both
        // orders must give 0; a handled message would have given 2.
        queued = true;
        EXPECT_EQ(host.SendMessage(WM_USER + 7, 1, 0), 0);
    });
    while (!queued)
        std::this_thread::yield();
    // Give the request a chance to be queued; either way the caller returns.
    host.Close();
    // Returns only if the close released the waiting caller, so a lost wake-up shows as a hang
    // here.
    monitor.join();
    EXPECT_TRUE(probe.messages.empty());
}

TEST_F(VirtualHostThreads, PumpsRunUntilTheyHaveNothingToDo)
{
    int work = 3;
    // A pump returns true when it did some work. This one does so three times, and Settle must
    // call it until it returns false.
    host.AddPump([&] { return work > 0 ? (--work, true) : false; });
    EXPECT_TRUE(host.Settle());
    EXPECT_EQ(work, 0);
}

TEST_F(VirtualHostThreads, PumpsSeeWhatArrivedAsTheLineWentQuiet)
{
    // The monitor thread's last bytes reach the wire just as it goes quiet.
    bool handedOver = false;
    bool seen = false;
    // The check hands over its data in the same call that reports quiet, so a pump that ran
    // earlier found nothing. Settle must run the pumps again after the checks pass.
    host.AddQuietCheck([&] {
        handedOver = true;
        return true;
    });
    host.AddPump([&] {
        // Reports work only once; a pump that kept returning true would never let Settle finish.
        if (!handedOver || seen) return false;
        seen = true;
        return true;
    });
    EXPECT_TRUE(host.Settle());
    EXPECT_TRUE(seen);
}

using VirtualHostUser = Fixture;

TEST_F(VirtualHostUser, ClicksReachOnlyEnabledVisibleButtons)
{
    host.EnableWindow(IDC_READ, false);
    EXPECT_FALSE(host.TryClick(IDC_READ));
    host.EnableWindow(IDC_READ, true);
    host.ShowWindow(IDC_READ, false);
    EXPECT_FALSE(host.TryClick(IDC_READ));
    EXPECT_FALSE(host.TryClick(IDOK)); // hidden in the template
    // An edit box is no button, so it refuses the click although it is enabled and visible.
    EXPECT_FALSE(host.TryClick(IDC_SEND_BOX));
    EXPECT_TRUE(probe.commands.empty());
    host.Click(IDC_AUTO_CLEAR); // a check box toggles before the notification
    EXPECT_EQ(host.GetCheck(IDC_AUTO_CLEAR), 1);
    host.Click(IDC_AUTO_CLEAR);
    EXPECT_EQ(host.GetCheck(IDC_AUTO_CLEAR), 0);
    // One notification for each accepted click, and none from the refused ones above.
    EXPECT_EQ(probe.commands, (std::vector<int>{IDC_AUTO_CLEAR, IDC_AUTO_CLEAR}));
}

TEST_F(VirtualHostUser, ListsEditsAndTheReceiveView)
{
    EXPECT_EQ(host.ItemsUtf8(IDC_CHANNEL).front(), "1通道");
    host.SetCurSel(IDC_BAUD, 7); // out of range clears
    EXPECT_EQ(host.GetCurSel(IDC_BAUD), -1);
    EXPECT_EQ(host.GetWindowText(IDC_BAUD), Text());
    host.Select(IDC_BAUD, 2);
    // The index counts from zero, so 2 is the third speed in the list.
    EXPECT_EQ(host.TextUtf8(IDC_BAUD), "38400");
    host.Type(IDC_SEND_BOX, "发送");
    EXPECT_EQ(host.Get(IDC_SEND_BOX), Ui("发送"));
    host.AppendAtEnd(IDC_RX_VIEW, Text("55 AA "));
    host.InsertAtStart(IDC_RX_VIEW, Ui("电台连通\r\n"));
    EXPECT_EQ(host.TextUtf8(IDC_RX_VIEW), "电台连通\r\n55 AA ");
    // Text added at the end and at the start counts alike, one for each call.
    EXPECT_EQ(host.InsertionCount(IDC_RX_VIEW), 2);
    EXPECT_EQ(host.GetLineCount(IDC_RX_VIEW), 2);
}

TEST_F(VirtualHostUser, KeysNotConsumedGetThePlatformDefault)
{
    // False means the dialog did not consume the key, so the edit box's own default inserted a
    // line break.
    EXPECT_FALSE(host.PressKey(IDC_SEND_BOX, VK_RETURN));
    EXPECT_EQ(host.Get(IDC_SEND_BOX), Text("\r\n"));
    EXPECT_TRUE(host.IsOpen());
    probe.consumeKeys = true;
    EXPECT_TRUE(host.PressKey(IDC_SEND_BOX, VK_ESCAPE));
    EXPECT_TRUE(host.IsOpen());
    probe.consumeKeys = false;
    // The same key now closes the dialog, from another control too, because nobody consumed it.
    EXPECT_FALSE(host.PressKey(IDC_PERIOD, VK_ESCAPE));
    EXPECT_FALSE(host.IsOpen());
    EXPECT_EQ(host.ClosedWith(), VirtualHost::IDCANCEL_RESULT);
}

TEST(VirtualHostLines, CountsEveryKindOfLineBreakOnce)
{
    // The line count is the number of breaks plus one, so empty text has one line. CR LF is a
    // single break, but LF CR is two, and CR CR LF is a lone CR followed by a pair, which gives
    // three lines.
    const struct {
        const char* text;
        int lines;
    } cases[] = {
        {"", 1},      {"abc", 1},      {"a\r\nb", 2}, {"a\nb", 2},   {"a\rb", 2},
        {"a\r\n", 2}, {"\r\n\r\n", 3}, {"\n\r", 3},   {"\r\r\n", 3}, {"a\n\nb", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VirtualHost::CountLines(Text(c.text)), c.lines) << c.text;
}

} // namespace
