// Shared pieces of the Qt host tests: one application object for the whole
// process, a dialog procedure that records what the host calls on it, and a
// way to run a test body inside the dialog's modal loop.
#pragma once

#include "qt/qt_host.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

class QScreen;
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The one application object of the test process, offscreen unless the
// runner asked for a platform: the tests click and type into windows that no
// one else may take the focus from. It goes away after the last test, before
// the process's own exit handlers run.
void EnsureApplication();
// The application's screen of that size: on the offscreen platform the tests
// have a 1920x1080 primary screen, a 1366x768 and a 1024x600 one; null on a
// real display without such a screen.
QScreen* VirtualScreen(int width, int height);

// The host's caller in these tests: it records every call and consumes
// Escape and Enter as the real dialog does.
class RecordingDialog : public DialogProcedure
{
  public:
    struct Message {
        unsigned message;
        uintptr_t wParam;
        intptr_t lParam;
        std::thread::id thread;
    };

    std::function<void()> onInit;
    std::function<void(int)> onCommand;
    std::function<void(unsigned)> onTimer;
    std::function<void(const Message&)> onMessage;

    int initCalls = 0;
    int destroyCalls = 0;
    std::vector<WindowMessage> keys;
    std::vector<int> commands;
    std::vector<unsigned> timers;
    std::vector<Message> messages;
    std::atomic<int> handled{0};

    int OnInitDialog() override
    {
        ++initCalls;
        if (onInit) onInit();
        return 1;
    }
    int PreTranslateMessage(const WindowMessage& message) override
    {
        keys.push_back(message);
        return message.message == WM_KEYDOWN && (message.wParam == VK_ESCAPE || message.wParam == VK_RETURN);
    }
    void OnCommand(int controlId) override
    {
        commands.push_back(controlId);
        if (onCommand) onCommand(controlId);
    }
    void OnTimer(unsigned timerId) override
    {
        timers.push_back(timerId);
        if (onTimer) onTimer(timerId);
    }
    intptr_t OnMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override
    {
        messages.push_back({message, wParam, lParam, std::this_thread::get_id()});
        if (onMessage) onMessage(messages.back());
        handled.fetch_add(1);
        return static_cast<intptr_t>(wParam) + 1;
    }
    void OnDestroy() override { ++destroyCalls; }
};

// Runs `body` once the dialog is shown, then closes the dialog through its
// close box; returns when RunModal has returned.
inline void RunDialog(QtHost& host, DialogProcedure& dialog, const std::function<void(QtHost&)>& body)
{
    host.SetShownHook([&body](QtHost& h) {
        body(h);
        h.CloseWindow();
    });
    host.RunModal(dialog);
}

// Each test gets a host of its own in the dialog's colours, as the
// application sets them, and a recording dialog to run on it.
class GuiTest : public ::testing::Test
{
  protected:
    GuiTest()
    {
        EnsureApplication();
        static int argc = 1;
        static char name[] = "gui_tests";
        static char* argv[] = {name, nullptr};
        host = std::make_unique<QtHost>(argc, argv);
        host->SetDialogBkColor(Rgb{28, 173, 176}, Rgb{0, 0, 0});
    }
    void Run(const std::function<void(QtHost&)>& body) { RunDialog(*host, dialog, body); }

    std::unique_ptr<QtHost> host;
    RecordingDialog dialog;
};

// Lets the event loop run until `done` holds; false if it never does.
inline bool WaitUntil(const std::function<bool()>& done, int limitMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) return false;
        // An event loop that sleeps until the next event or 2 ms: a plain
        // processEvents() returns at once when idle and would spin a core.
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The directory the build writes its artefacts to (K360_BUILD_DIR).
inline std::string BuildDir()
{
    const char* dir = std::getenv("K360_BUILD_DIR");
    return dir && *dir ? dir : ".";
}
