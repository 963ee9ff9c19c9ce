// EventLoop: the GUI thread of a program without a window. Timers on a clock
// (the steady clock, or one a test moves), and calls from other threads that
// the loop runs in order, the caller waiting for the result when it asks to.
//
// Every timer and every call runs on the thread that runs the loop; several
// window hosts can share one loop, so several dialogs run side by side on one
// thread, each step of each one to its end before the next begins.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

class EventLoop
{
  public:
    using Clock = std::function<int64_t()>; // milliseconds

    EventLoop(); // the steady clock
    explicit EventLoop(Clock clock);
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    int64_t Now() const { return m_clock(); }

    // Loop thread only. A timer fires every period until it is killed;
    // arming an armed timer restarts its period.
    void SetTimer(const void* owner, unsigned id, unsigned ms, std::function<void()> fire);
    void KillTimer(const void* owner, unsigned id);
    bool TimerArmed(const void* owner, unsigned id) const;
    void KillTimers(const void* owner);

    // Any thread. Call runs fn on the loop thread and returns its result once
    // it has run (at once when called on the loop thread); Post does not wait.
    intptr_t Call(std::function<intptr_t()> fn);
    void Post(std::function<void()> fn);
    // Loop thread: runs the calls and posts waiting now.
    void ServePending();

    // Runs timers and calls until `finished` holds; it is asked after every
    // event, and at least every kLongestWaitMs.
    void RunUntil(const std::function<bool()>& finished);
    // Fires every timer due at Now() in time order, and the calls waiting
    // (for a clock that a test moves).
    void RunDue();

    static constexpr int64_t kLongestWaitMs = 100;

  private:
    struct Timer {
        int64_t due;
        unsigned period;
        uint64_t sequence; // arming order, for ties
        std::function<void()> fire;
    };
    struct Pending;
    using Key = std::pair<const void*, unsigned>;

    bool OnLoopThread() const;
    // The armed timer due first, if it is due at `now`.
    std::map<Key, Timer>::iterator DueTimer(int64_t now);
    bool FireOne(int64_t now);
    int64_t NextDue() const;

    Clock m_clock;
    std::map<Key, Timer> m_timers;
    uint64_t m_sequence = 0;
    std::thread::id m_loopThread;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Pending>> m_pending;
};
