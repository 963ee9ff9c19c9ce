// A window host for port-engine tests and benchmarks: it records every message
// and box, and hands deliveries from other threads to its GUI thread (the
// thread that created it) through a one-slot mailbox.
//
// The sender fills the slot and waits; the GUI thread serves the slot from
// ServeDeliveries / ServeUntil / ServeWhile. Both sides spin briefly before
// they sleep, so a burst of bytes costs no system call per byte.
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

    // Serves deliveries until done() holds (true) or timeoutMs passes (false).
    template <typename Done> bool ServeUntil(Done done, int timeoutMs = 5000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (true) {
            while (ServeOne()) {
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

    // The GUI loop of a benchmark: serves until *stop, spinning for about
    // spinUs after each delivery before it sleeps until the next one.
    void ServeWhile(const std::atomic<bool>& running, int spinUs = 3)
    {
        while (running.load()) {
            if (ServeOne()) continue;
            auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(spinUs);
            bool served = false;
            for (int spin = 0; spin % 64 != 0 || std::chrono::steady_clock::now() < until; ++spin) {
                if ((served = ServeOne())) break;
            }
            if (served) continue;
            uint32_t seen = m_seq.load();
            m_parked.store(true);
            if (!Pending() && running.load()) m_seq.wait(seen);
            m_parked.store(false);
        }
    }
    // Wakes a ServeWhile that sleeps (after clearing its flag).
    void Wake()
    {
        m_seq.fetch_add(1);
        m_seq.notify_all();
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
    void ServeDeliveries() override { ServeOne(); }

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
    enum class Kind { Message, Box };
    struct Request {
        Kind kind = Kind::Message;
        Message message{};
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
        m_seq.fetch_add(1);
        m_seq.notify_all();
        // Spin while the GUI thread is likely serving, yield so that it can
        // run should both share a core, then sleep. A GUI thread that was
        // asleep takes a while to wake: sleep at once.
        int patience = m_parked.load() ? 0 : 3000;
        for (int spin = 0; m_state.load(std::memory_order_acquire) != kDone; ++spin) {
            if (spin >= patience)
                m_state.wait(kFull, std::memory_order_acquire);
            else if (spin > 1000)
                std::this_thread::yield();
        }
        m_state.store(kEmpty, std::memory_order_release);
        return 0;
    }

    void Handle(const Request& r)
    {
        if (r.kind == Kind::Message) {
            if (record) messages.push_back(r.message);
            if (onMessage) onMessage(r.message);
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
    alignas(64) std::atomic<uint32_t> m_seq{0};
    std::atomic<bool> m_parked{false}; // ServeWhile sleeps
};
