// Deliveries and boxes from another thread: handled on the GUI thread, in
// order, one at a time, with the sender held until its request is done.
#include "gui_fixture.h"

#include "app/resource.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <deque>
#include <utility>

namespace
{

using DeliveryTest = GuiTest;

TEST_F(DeliveryTest, BatchesFromAnotherThreadAreHandledOnTheGuiThreadInOrderBeforeTheSenderGoesOn)
{
    constexpr int kCount = 300000;
    const std::thread::id gui = std::this_thread::get_id();
    std::atomic<bool> done{false};
    std::atomic<int> notYetHandled{0}, wrongResult{0};

    Run([&](QtHost& h) {
        std::thread sender([&] {
            std::vector<SentMessage> batch;
            int sent = 0;
            // Batches of every size from one to a full read, and single messages between them.
            for (size_t size = 1; sent < kCount; size = size % 4096 + 97) {
                batch.clear();
                for (size_t i = 0; i < size && sent + int(batch.size()) < kCount; ++i)
                    batch.push_back({WM_USER + 7, uintptr_t((sent + int(i)) & 0xFF)});
                h.SendMessages(batch.data(), batch.size(), 4);
                sent += int(batch.size());
                if (dialog.handled.load() != sent) ++notYetHandled;
                if (sent < kCount) {
                    if (h.SendMessage(WM_USER + 7, uintptr_t(sent & 0xFF), 4) != (sent & 0xFF) + 1)
                        ++wrongResult;
                    ++sent;
                }
            }
            done = true;
        });
        const bool finished = WaitUntil([&] { return done.load(); }, 60000);
        sender.join();
        EXPECT_TRUE(finished);
    });

    EXPECT_EQ(notYetHandled.load(), 0);
    EXPECT_EQ(wrongResult.load(), 0);
    ASSERT_EQ(dialog.messages.size(), size_t(kCount));
    int outOfPlace = 0, offThread = 0;
    for (int i = 0; i < kCount; ++i) {
        const auto& m = dialog.messages[size_t(i)];
        outOfPlace += m.message != WM_USER + 7 || m.wParam != uintptr_t(i & 0xFF) || m.lParam != 4;
        offThread += m.thread != gui;
    }
    EXPECT_EQ(outOfPlace, 0);
    EXPECT_EQ(offThread, 0);
}

// A sender that reads the next batch while the GUI thread handles the last:
// one batch waits behind the one being handled, and each wait returns once
// the oldest batch has been handled whole.
TEST_F(DeliveryTest, BatchesHandedOverAheadAreHandledInOrderAndWaitedForOldestFirst)
{
    constexpr int kCount = 200000;
    std::atomic<bool> done{false};
    std::atomic<int> waitedTooEarly{0};

    Run([&](QtHost& h) {
        std::thread sender([&] {
            std::deque<std::pair<std::vector<SentMessage>, int>> withGui; // batch, end of it
            int sent = 0;
            auto waitOldest = [&] {
                h.WaitHandled();
                if (dialog.handled.load() < withGui.front().second) ++waitedTooEarly;
                withGui.pop_front();
            };
            for (size_t size = 1; sent < kCount; size = size % 4096 + 131) {
                std::vector<SentMessage> batch;
                for (size_t i = 0; i < size && sent < kCount; ++i, ++sent)
                    batch.push_back({WM_USER + 7, uintptr_t(sent & 0xFF)});
                withGui.emplace_back(std::move(batch), sent);
                h.HandOverMessages(withGui.back().first.data(), withGui.back().first.size(), 4);
                while (withGui.size() > 1)
                    waitOldest();
            }
            while (!withGui.empty())
                waitOldest();
            done = true;
        });
        const bool finished = WaitUntil([&] { return done.load(); }, 60000);
        sender.join();
        EXPECT_TRUE(finished);
    });

    EXPECT_EQ(waitedTooEarly.load(), 0);
    ASSERT_EQ(dialog.messages.size(), size_t(kCount));
    int outOfPlace = 0;
    for (int i = 0; i < kCount; ++i)
        outOfPlace += dialog.messages[size_t(i)].wParam != uintptr_t(i & 0xFF);
    EXPECT_EQ(outOfPlace, 0);
}

// A flood of batches handed over ahead leaves the event loop its turns: a
// timer fires while batches keep coming, so the window paints and takes
// clicks during a flood.
TEST_F(DeliveryTest, AFloodOfBatchesHandedOverAheadLeavesTimersTheirTurn)
{
    std::atomic<bool> ticked{false}, done{false};
    int batches = 0;
    Run([&](QtHost& h) {
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ticked = true; });
        timer.start(1);
        std::thread sender([&] {
            const std::vector<SentMessage> batch(4096, SentMessage{WM_USER + 7, 0x41});
            // Two in turn, so one always waits behind the one being handled.
            for (int outstanding = 0; !ticked.load() && batches < 20000; ++batches) {
                h.HandOverMessages(batch.data(), batch.size(), 4);
                if (++outstanding > 1) {
                    h.WaitHandled();
                    --outstanding;
                }
            }
            h.WaitHandled();
            done = true;
        });
        const bool finished = WaitUntil([&] { return done.load(); }, 60000);
        sender.join();
        EXPECT_TRUE(finished);
    });
    // A 1 ms timer is due after a few batches of 4096; a starved loop runs
    // none for thousands.
    EXPECT_LT(batches, 200) << "no timer ran while the batches came";
}

// The freeze of a port whose device vanished: a box of the GUI thread's own
// is up (its loop lower on the stack), a timer under it starts a wait for the
// other thread, and that thread waits for a delivery, for a box already up or
// for a box it asks for during the wait. Every wait ends once that thread's
// box is closed; no timer case and no posted message runs inside the wait.
enum class OtherWaitsFor { Delivery, BoxAlreadyUp, BoxAskedDuringTheWait };

class WaitTest : public GuiTest, public ::testing::WithParamInterface<OtherWaitsFor>
{
};

TEST_P(WaitTest, AWaitForAnotherThreadEndsWhateverThatThreadWaitsFor)
{
    const OtherWaitsFor other = GetParam();
    std::atomic<bool> ended{false};
    std::thread thread;
    bool waited = false, ticksInWait = true, postedInWait = true, waitArmed = false;
    auto otherThread = [&] {
        if (other == OtherWaitsFor::Delivery) {
            const SentMessage bytes[] = {{WM_USER + 7, 1}, {WM_USER + 7, 2}};
            host->SendMessages(bytes, 2, 1);
        } else {
            host->ErrorBox(Text("WARNING:  WaitCommEvent() Failed"), Text("Application Error"));
        }
        host->PostMessage(WM_USER + 9, 0, 1);
        ended = true;
        host->WakeWaiter();
    };
    dialog.onTimer = [&](unsigned id) {
        if (id == 5) {
            host->KillTimer(5);
            thread = std::thread(otherThread);
        }
        if (id != 3) return;
        host->KillTimer(3);
        if (other != OtherWaitsFor::BoxAlreadyUp) thread = std::thread(otherThread);
        const size_t ticks = dialog.timers.size(), messages = dialog.messages.size();
        host->WaitUntil([&] { return ended.load(); });
        waited = true;
        ticksInWait = dialog.timers.size() != ticks;
        postedInWait = dialog.messages.size() != messages + (other == OtherWaitsFor::Delivery ? 2 : 0);
    };
    Run([&](QtHost& h) {
        // Closes the other thread's box (its caption tells it apart) a while
        // after it is up, and the outer box once the wait is over.
        QElapsedTimer sinceUp;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            if (box->windowTitle() == "Application Error") {
                if (!sinceUp.isValid()) sinceUp.start();
                if (other == OtherWaitsFor::BoxAlreadyUp && !waitArmed) {
                    waitArmed = true;
                    h.SetTimer(3, 10);
                }
                if (sinceUp.elapsed() > 80) box->buttons().front()->click();
            } else if (waited) {
                box->buttons().front()->click();
            }
        });
        closer.start(5);
        h.SetTimer(4, 10); // ticks on, but not inside the wait
        h.SetTimer(other == OtherWaitsFor::BoxAlreadyUp ? 5 : 3, 20);
        h.MessageBox(Ui("串口没有打开"));
        EXPECT_TRUE(WaitUntil(
            [&] { return !dialog.messages.empty() && dialog.messages.back().message == WM_USER + 9; }));
        h.KillTimer(4);
    });
    if (thread.joinable()) thread.join();
    EXPECT_TRUE(waited);
    EXPECT_FALSE(ticksInWait);
    EXPECT_FALSE(postedInWait);
}

INSTANTIATE_TEST_SUITE_P(Delivery, WaitTest,
                         ::testing::Values(OtherWaitsFor::Delivery, OtherWaitsFor::BoxAlreadyUp,
                                           OtherWaitsFor::BoxAskedDuringTheWait));

TEST_F(DeliveryTest, ClosingTheWindowReleasesAThreadWhoseBoxIsStillUp)
{
    std::atomic<bool> released{false};
    std::thread monitor;
    Run([&](QtHost& h) {
        monitor = std::thread([&] {
            h.ErrorBox(Text("WARNING:  WriteFile() Failed"), Text("Application Error"));
            released = true;
        });
        EXPECT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
    });
    host->WaitUntil([&] { return released.load(); });
    monitor.join();
    EXPECT_TRUE(released.load());
}

TEST_F(DeliveryTest, ABoxRequestedByAnotherThreadIsShownByTheGuiThreadWhileTheSenderWaits)
{
    const std::thread::id gui = std::this_thread::get_id();
    std::atomic<bool> returned{false};
    QString text, title;
    bool critical = false, onGui = false, senderWasWaiting = false;

    Run([&](QtHost& h) {
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            closer.stop();
            text = box->text();
            title = box->windowTitle();
            critical = box->icon() == QMessageBox::Critical;
            onGui = std::this_thread::get_id() == gui;
            senderWasWaiting = !returned.load();
            ASSERT_EQ(box->buttons().size(), 1);
            box->buttons().front()->click();
        });
        closer.start(5);
        std::thread monitor([&] {
            h.ErrorBox(Text("WARNING:  ReadFile() Failed with the following error: \nI/O error\nPort: 3\n"),
                       Text("Application Error"));
            returned = true;
        });
        EXPECT_TRUE(WaitUntil([&] { return returned.load(); }));
        monitor.join();
    });
    EXPECT_TRUE(senderWasWaiting);
    EXPECT_TRUE(onGui);
    EXPECT_TRUE(critical);
    EXPECT_EQ(title, "Application Error");
    EXPECT_EQ(text, "WARNING:  ReadFile() Failed with the following error: \nI/O error\nPort: 3\n");
}

TEST_F(DeliveryTest, TimersAndDeliveriesGoOnUnderAMessageBox)
{
    std::atomic<bool> sent{false};
    QString title, text;
    QPalette palette;
    Run([&](QtHost& h) {
        std::thread monitor;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            if (!monitor.joinable()) {
                // The box is up: now the other thread sends and a timer runs.
                monitor = std::thread([&] {
                    for (uintptr_t b = 0; b < 50; ++b)
                        h.SendMessage(WM_USER + 7, b, 1);
                    sent = true;
                });
                h.SetTimer(3, 1);
                return;
            }
            if (!sent.load() || dialog.timers.empty()) return;
            closer.stop();
            title = box->windowTitle();
            text = box->text();
            palette = box->palette();
            box->buttons().front()->click();
        });
        closer.start(2);
        h.MessageBox(Ui("串口没有打开")); // returns when the box is closed
        h.KillTimer(3);
        monitor.join();
    });
    EXPECT_EQ(title, "ORVELIX-K360");
    EXPECT_EQ(text, "串口没有打开");
    EXPECT_EQ(palette.color(QPalette::Window), QColor(28, 173, 176));
    EXPECT_EQ(palette.color(QPalette::WindowText), QColor(0, 0, 0));
    EXPECT_EQ(dialog.messages.size(), 50u);
    EXPECT_FALSE(dialog.timers.empty());
}

TEST_F(DeliveryTest, OnTheGuiThreadSendMessageCallsTheHandlerDirectly)
{
    Run([this](QtHost& h) {
        EXPECT_EQ(h.SendMessage(WM_USER + 7, 0x41, 2), 0x42);
        EXPECT_EQ(dialog.messages.size(), 1u);
    });
}

TEST_F(DeliveryTest, AfterTheDialogHasClosedADeliveryIsServedButReachesNobody)
{
    Run([](QtHost&) {});
    std::atomic<bool> done{false};
    intptr_t result = -1;
    std::thread monitor([&] {
        result = host->SendMessage(WM_USER + 7, 1, 1);
        done = true;
    });
    host->WaitUntil([&] { return done.load(); });
    monitor.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(dialog.messages.empty());
}

} // namespace
