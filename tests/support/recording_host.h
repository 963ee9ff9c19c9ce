// A window host for port-engine tests: it records every message and box, and
// hands deliveries from other threads to its GUI thread (the thread that
// created it) through a one-slot mailbox.
//
// The sender fills the slot and sleeps until it is served; the GUI thread
// serves the slot from ServeUntil / ServeFor / WaitUntil. Posted messages are
// recorded when ServeUntil or ServeFor runs, never inside WaitUntil.
#pragma once

#include "platform/window.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class RecordingHost : public WindowHost
{
  public:
    struct Message {
        unsigned message = 0;
        uintptr_t wParam = 0;
        intptr_t lParam = 0;
        bool operator==(const Message&) const = default;
    };
    struct Box {
        std::string text;
        std::string caption;
        bool error = false;
    };

    // GUI thread only.
    std::vector<Message> messages;
    std::vector<Box> boxes;
    bool record = true;
    std::function<void(const Message&)> onMessage;
    std::function<void(const Box&)> onBox;

    RecordingHost() : m_gui(std::this_thread::get_id()) {}

    // ---- queries (GUI thread) ----
    std::vector<uint8_t> ReceivedBytes() const
    {
        std::vector<uint8_t> bytes;
        for (const Message& m : messages)
            if (m.message == WM_USER + 7) bytes.push_back(static_cast<uint8_t>(m.wParam));
        return bytes;
    }
    int CountOf(unsigned message) const
    {
        int n = 0;
        for (const Message& m : messages)
            n += m.message == message;
        return n;
    }
    // A delivery is waiting in the slot.
    bool Pending() const { return m_state.load(std::memory_order_acquire) == kFull; }

    // Serves one waiting delivery; false when there was none.
    bool ServeOne()
    {
        if (m_state.load(std::memory_order_acquire) != kFull) return false;
        Handle(m_request);
        m_state.store(kDone, std::memory_order_release);
        m_state.notify_all();
        return true;
    }

    // Serves deliveries and posted messages until done() holds (true) or
    // timeoutMs passes (false).
    template <typename Done> bool ServeUntil(Done done, int timeoutMs = 5000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (true) {
            while (ServeOne() || ServePosted()) {
            }
            if (done()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }

    // Serves for a stretch of wall time.
    void ServeFor(int ms)
    {
        ServeUntil([] { return false; }, ms);
    }

    // ---- WindowHost ----
    intptr_t SendMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override
    {
        Request r;
        r.kind = Kind::Message;
        r.message = {message, wParam, lParam};
        return Deliver(r);
    }
    void MessageBox(const Text& text) override
    {
        Request r;
        r.kind = Kind::Box;
        Box box{text.bytes(), "", false};
        r.box = &box;
        Deliver(r);
    }
    void ErrorBox(const Text& text, const Text& caption) override
    {
        Request r;
        r.kind = Kind::Box;
        Box box{text.bytes(), caption.bytes(), true};
        r.box = &box;
        Deliver(r);
    }
    void SendMessages(const SentMessage* batch, size_t count, intptr_t lParam) override
    {
        Request r;
        r.kind = Kind::Batch;
        r.batch = batch;
        r.count = count;
        r.message.lParam = lParam;
        Deliver(r);
    }
    void PostMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override
    {
        std::lock_guard<std::mutex> lock(m_postedLock);
        m_posted.push_back({message, wParam, lParam});
    }
    void WaitUntil(const std::function<bool()>& done) override
    {
        while (!done()) {
            while (ServeOne()) {
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
    void WakeWaiter() override {}

    // The rest of the window is not needed by the port engine.
    void SetDialogBkColor(Rgb, Rgb) override {}
    int RunModal(DialogProcedure&) override { return 0; }
    void SetIcon(int, bool) override {}
    Text GetWindowText(int) const override { return {}; }
    void SetWindowText(int, const Text&) override {}
    void EnableWindow(int, bool) override {}
    bool IsWindowEnabled(int) const override { return true; }
    void ShowWindow(int, bool) override {}
    bool IsWindowVisible(int) const override { return true; }
    int AddString(int, const Text&) override { return 0; }
    void ResetContent(int) override {}
    int GetCount(int) const override { return 0; }
    Text GetLBText(int, int) const override { return {}; }
    int GetCurSel(int) const override { return -1; }
    void SetCurSel(int, int) override {}
    void SetItemTip(int, int, const Text&) override {}
    int GetCheck(int) const override { return 0; }
    void SetCheck(int, int) override {}
    void InsertAtStart(int, const Text&) override {}
    void AppendAtEnd(int, const Text&) override {}
    int GetLineCount(int) const override { return 1; }
    void SetTimer(unsigned, unsigned) override {}
    void KillTimer(unsigned) override {}

  private:
    enum class Kind { Message, Batch, Box };
    struct Request {
        Kind kind = Kind::Message;
        Message message{};
        const SentMessage* batch = nullptr; // the sender's, alive while it waits
        size_t count = 0;
        const Box* box = nullptr; // the sender's, alive while it waits
    };
    enum : int { kEmpty = 0, kFull = 1, kDone = 2 };

    intptr_t Deliver(const Request& r)
    {
        if (std::this_thread::get_id() == m_gui) {
            Handle(r);
            return 0;
        }
        std::lock_guard<std::mutex> senders(m_senders);
        m_request = r;
        m_state.store(kFull, std::memory_order_release);
        m_state.wait(kFull, std::memory_order_acquire);
        m_state.store(kEmpty, std::memory_order_release);
        return 0;
    }

    bool ServePosted()
    {
        Message m;
        {
            std::lock_guard<std::mutex> lock(m_postedLock);
            if (m_posted.empty()) return false;
            m = m_posted.front();
            m_posted.erase(m_posted.begin());
        }
        Record(m);
        return true;
    }

    void Record(const Message& m)
    {
        if (record) messages.push_back(m);
        if (onMessage) onMessage(m);
    }

    void Handle(const Request& r)
    {
        if (r.kind == Kind::Message) {
            Record(r.message);
        } else if (r.kind == Kind::Batch) {
            for (size_t i = 0; i < r.count; ++i)
                Record({r.batch[i].message, r.batch[i].wParam, r.message.lParam});
        } else {
            boxes.push_back(*r.box);
            if (onBox) onBox(*r.box);
        }
    }

    // The slot's fields each on a cache line of their own: the two threads
    // write them in turn for every byte.
    std::thread::id m_gui;
    alignas(64) std::mutex m_senders;
    alignas(64) Request m_request;
    alignas(64) std::atomic<int> m_state{kEmpty};
    std::mutex m_postedLock;
    std::vector<Message> m_posted;
};
