// The Win32 host's waits and the monitor thread's boxes, on the real dialog
// manager: a box asked for by another thread has no owner and leaves the
// dialog usable; a wait of the GUI thread paints and serves what other
// threads send, and holds posted messages until it is over; the window's
// going releases a box still up. Needs a display (tests/win32/run-under-wine
// gives Wine one); without one the window cannot be made and the test is skipped.
#include "app/resource.h"
#include "idle_dialog.h"
#include "win32/win32_host.h"
#include "win32/windows_api.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

// A dialog that only records the messages it is given.
class RecordingDialog : public IdleDialog
{
  public:
    intptr_t OnMessage(unsigned message, uintptr_t, intptr_t) override
    {
        messages.push_back(message);
        return 0;
    }
    std::vector<unsigned> messages;
};

struct FoundBox {
    DWORD thread;
    HWND box = nullptr;
};

BOOL CALLBACK FindBoxOf(HWND w, LPARAM p)
{
    auto* found = reinterpret_cast<FoundBox*>(p);
    wchar_t cls[16] = {};
    GetClassNameW(w, cls, 16);
    if (lstrcmpW(cls, L"#32770") != 0 || !IsWindowVisible(w)) return TRUE;
    found->box = w;
    return FALSE;
}

HWND BoxOf(DWORD thread)
{
    FoundBox found{thread};
    EnumThreadWindows(thread, &FindBoxOf, reinterpret_cast<LPARAM>(&found));
    return found.box;
}

TEST(Win32Waits, AnotherThreadsBoxIsUnownedAndTheWaitGoesOnPaintingAndServing)
{
    Win32Host host;
    RecordingDialog dialog;
    bool shown = false;
    HWND owner = reinterpret_cast<HWND>(1);
    bool dialogEnabled = false, paintedInWait = false;
    std::vector<unsigned> servedInWait, afterWait;
    host.SetShownHook([&](Win32Host& h) {
        shown = true;
        HWND window = static_cast<HWND>(h.Window());
        std::atomic<bool> closed{false};
        std::atomic<DWORD> monitor{0};
        std::thread other([&] {
            monitor = GetCurrentThreadId();
            h.ErrorBox(Text("WARNING:  WriteFile() Failed"), Text("Application Error"));
            closed = true;
            h.WakeWaiter();
        });
        h.WaitUntil([&] { return monitor != 0 && BoxOf(monitor) != nullptr; });
        HWND box = BoxOf(monitor);
        owner = GetWindow(box, GW_OWNER);
        dialogEnabled = IsWindowEnabled(window) != FALSE;
        // While the box is up, the GUI thread waits: it repaints, serves a
        // message another thread sends and holds one posted to it.
        h.PostMessage(WM_USER + 1, 0, 0);
        std::atomic<bool> sent{false};
        std::thread sender([&] {
            h.SendMessage(WM_USER + 2, 0, 0);
            sent = true;
        });
        InvalidateRect(window, nullptr, TRUE);
        h.WaitUntil([&] { return sent.load(); });
        sender.join();
        RECT dirty{};
        paintedInWait = !GetUpdateRect(window, &dirty, FALSE);
        servedInWait = dialog.messages;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        h.WaitUntil([&] { return closed.load(); });
        other.join();
        // The posted message runs once the waits are over.
        h.Every(20, [&] {
            afterWait = dialog.messages;
            h.CloseWindow();
        });
    });
    host.RunModal(dialog);
    if (!shown) GTEST_SKIP() << "no display: the dialog cannot be made here";
    EXPECT_EQ(owner, nullptr) << "the box is owned by a window of another thread";
    EXPECT_TRUE(dialogEnabled);
    EXPECT_TRUE(paintedInWait) << "the dialog did not paint during the wait";
    EXPECT_EQ(servedInWait, std::vector<unsigned>{WM_USER + 2}) << "sent served, posted held";
    EXPECT_EQ(afterWait, (std::vector<unsigned>{WM_USER + 2, WM_USER + 1}));
}

// Another thread that asks for two boxes one after the other, as the
// monitor thread may: the first is up once Start returns.
struct TwoBoxesOfAnotherThread {
    void Start(Win32Host& h)
    {
        thread = std::thread([this, &h] {
            id = GetCurrentThreadId();
            h.ErrorBox(Text("WARNING:  WaitCommEvent() Failed"), Text("Application Error"));
            firstReturned = true;
            h.WakeWaiter();
            h.ErrorBox(Text("WARNING:  WriteFile() Failed"), Text("Application Error"));
            secondReturned = true;
            h.WakeWaiter();
        });
        h.WaitUntil([this] { return id != 0 && BoxOf(id) != nullptr; });
    }
    void Join(Win32Host& h)
    {
        h.WaitUntil([this] { return secondReturned.load(); });
        thread.join();
    }
    std::atomic<bool> firstReturned{false}, secondReturned{false};
    std::atomic<DWORD> id{0};
    std::thread thread;
};

// A reopen closes the box that told of the device's loss, as its OK button
// would, and the window stays: the thread goes on, and a box it asks for
// afterwards is shown.
TEST(Win32Waits, OtherThreadsBoxesCloseWhileTheWindowStays)
{
    Win32Host host;
    RecordingDialog dialog;
    bool shown = false, windowStayed = false, laterShown = false;
    TwoBoxesOfAnotherThread other;
    host.SetShownHook([&](Win32Host& h) {
        shown = true;
        other.Start(h);
        h.CloseOtherThreadsBoxes();
        h.WaitUntil([&] { return other.firstReturned.load() && BoxOf(other.id) != nullptr; });
        windowStayed = IsWindow(static_cast<HWND>(h.Window())) != FALSE;
        laterShown = !other.secondReturned;
        h.CloseWindow();
    });
    host.RunModal(dialog);
    if (!shown) GTEST_SKIP() << "no display: the dialog cannot be made here";
    other.Join(host);
    EXPECT_TRUE(windowStayed);
    EXPECT_TRUE(laterShown) << "the box asked for after the closing was not shown";
}

// The window closes while the monitor thread's box is up: the box goes, the
// thread is released, and a box asked for afterwards is not shown.
TEST(Win32Waits, TheWindowsGoingReleasesTheBoxesOfAnotherThread)
{
    Win32Host host;
    RecordingDialog dialog;
    bool shown = false;
    TwoBoxesOfAnotherThread other;
    host.SetShownHook([&](Win32Host& h) {
        shown = true;
        other.Start(h);
        h.CloseWindow();
    });
    host.RunModal(dialog);
    if (!shown) GTEST_SKIP() << "no display: the dialog cannot be made here";
    other.Join(host);
    EXPECT_TRUE(other.firstReturned);
}

} // namespace
