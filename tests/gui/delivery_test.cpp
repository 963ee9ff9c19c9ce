// Deliveries and boxes from another thread: handled on the GUI thread, in
// order, one at a time, with the sender held until its request is done.
#include "gui_fixture.h"

#include "app/resource.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>

namespace
{

using DeliveryTest = GuiTest;

TEST_F(DeliveryTest, MessagesFromAnotherThreadAreHandledOnTheGuiThreadInOrder)
{
    constexpr int kCount = 200000;
    const std::thread::id gui = std::this_thread::get_id();
    std::atomic<bool> done{false};
    std::atomic<int> wrongResult{0}, notYetHandled{0};

    Run([&](QtHost& h) {
        std::thread sender([&] {
            for (int i = 0; i < kCount; ++i) {
                const intptr_t result = h.SendMessage(WM_USER + 7, uintptr_t(i & 0xFF), 4);
                if (result != (i & 0xFF) + 1) ++wrongResult;
                // Back from SendMessage means handled.
                if (dialog.handled.load() != i + 1) ++notYetHandled;
            }
            done = true;
        });
        const bool finished = WaitUntil([&] { return done.load(); }, 60000);
        sender.join();
        EXPECT_TRUE(finished);
    });

    EXPECT_EQ(wrongResult.load(), 0);
    EXPECT_EQ(notYetHandled.load(), 0);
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

TEST_F(DeliveryTest, AGuiThreadThatWaitsServesTheDeliveriesItself)
{
    // As when the dialog waits for the monitor thread to end: no event loop
    // runs, only ServeDeliveries.
    std::atomic<bool> done{false};
    Run([&](QtHost& h) {
        std::thread sender([&] {
            for (uintptr_t b : {0x55u, 0xABu, 0x02u})
                h.SendMessage(WM_USER + 7, b, 1);
            done = true;
        });
        while (!done.load())
            h.ServeDeliveries();
        sender.join();
    });
    ASSERT_EQ(dialog.messages.size(), 3u);
    EXPECT_EQ(dialog.messages[0].wParam, 0x55u);
    EXPECT_EQ(dialog.messages[1].wParam, 0xABu);
    EXPECT_EQ(dialog.messages[2].wParam, 0x02u);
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
    while (!done.load())
        host->ServeDeliveries();
    monitor.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(dialog.messages.empty());
}

} // namespace
