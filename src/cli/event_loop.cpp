/*
 * Runs timers and calls from other threads on one thread, the one that constructed the loop. Other
 * threads reach it only through m_pending, guarded by m_mutex; the timers have no lock and belong
 * to the loop thread. RunUntil alternates between RunDue, which works off what is waiting, and a
 * sleep that a new call cuts short.
 */
#include "cli/event_loop.h"

#include <algorithm>
#include <chrono>

struct EventLoop::Pending {
    std::function<intptr_t()> fn;
    bool done = false;
    intptr_t result = 0;
    std::condition_variable finished;
};

namespace
{

int64_t SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

EventLoop::EventLoop() : EventLoop(SteadyMs) {}

EventLoop::EventLoop(Clock clock) : m_clock(std::move(clock)), m_loopThread(std::this_thread::get_id()) {}

EventLoop::~EventLoop()
{
    // Nobody may stay blocked on a loop that is gone.
    std::lock_guard<std::mutex> guard(m_mutex);
    // A caller released here gets the result 0, though its function never ran.
    for (auto& p : m_pending) {
        p->done = true;
        p->finished.notify_all();
    }
    m_pending.clear();
}

bool EventLoop::OnLoopThread() const
{
    return std::this_thread::get_id() == m_loopThread;
}

void EventLoop::SetTimer(const void* owner, unsigned id, unsigned ms, std::function<void()> fire)
{
    m_timers[{owner, id}] = Timer{Now() + ms, ms, m_sequence++, std::move(fire)};
}

void EventLoop::KillTimer(const void* owner, unsigned id)
{
    m_timers.erase({owner, id});
}

bool EventLoop::TimerArmed(const void* owner, unsigned id) const
{
    return m_timers.count({owner, id}) != 0;
}

void EventLoop::KillTimers(const void* owner)
{
    std::erase_if(m_timers, [owner](const auto& entry) { return entry.first.first == owner; });
}

intptr_t EventLoop::Call(std::function<intptr_t()> fn)
{
    // Queued from the loop thread, the call would wait for itself.
    if (OnLoopThread()) return fn();
    auto pending = std::make_shared<Pending>();
    pending->fn = std::move(fn);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_pending.push_back(pending);
    m_wake.notify_all();
    // Waiting gives up m_mutex, which ServePending needs to take the call and to report its
    // result.
    pending->finished.wait(lock, [&] { return pending->done; });
    return pending->result;
}

void EventLoop::Post(std::function<void()> fn)
{
    auto pending = std::make_shared<Pending>();
    pending->fn = [fn = std::move(fn)] {
        fn();
        return intptr_t{0};
    };
    std::lock_guard<std::mutex> guard(m_mutex);
    m_pending.push_back(std::move(pending));
    m_wake.notify_all();
}

void EventLoop::ServePending()
{
    for (;;) {
        std::shared_ptr<Pending> next;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            if (m_pending.empty()) return;
            next = std::move(m_pending.front());
            m_pending.pop_front();
        }
        // Runs without the lock, so fn may post or call in turn; what it posts is served before
        // this loop returns.
        const intptr_t result = next->fn();
        std::lock_guard<std::mutex> guard(m_mutex);
        next->result = result;
        next->done = true;
        next->finished.notify_all();
    }
}

std::map<EventLoop::Key, EventLoop::Timer>::iterator EventLoop::DueTimer(int64_t now)
{
    auto first = m_timers.end();
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->second.due > now) continue;
        // The map is ordered by owner and id, not by time, hence the full search. Equal due times
        // go to the timer armed or fired longest ago.
        if (first == m_timers.end() || it->second.due < first->second.due ||
            (it->second.due == first->second.due && it->second.sequence < first->second.sequence))
            first = it;
    }
    return first;
}

// The next period counts from this firing; the case may kill or re-arm it.
bool EventLoop::FireOne(int64_t now)
{
    auto it = DueTimer(now);
    if (it == m_timers.end()) return false;
    Timer& timer = it->second;
    // Due at 1000 with a period of 100 but fired at 1030, it is next due at 1130; missed periods
    // are not made up.
    timer.due = now + timer.period;
    timer.sequence = m_sequence++;
    // A copy, because the function may kill or re-arm its own timer and so destroy the one stored
    // in the map.
    std::function<void()> fire = timer.fire;
    fire();
    return true;
}

int64_t EventLoop::NextDue() const
{
    int64_t next = INT64_MAX;
    for (const auto& [key, timer] : m_timers)
        next = std::min(next, timer.due);
    return next;
}

void EventLoop::RunDue()
{
    ServePending();
    while (FireOne(Now()))
        ServePending();
}

void EventLoop::RunUntil(const std::function<bool()>& finished)
{
    while (!finished()) {
        RunDue();
        if (finished()) return;
        // An overdue timer gives 0, no timer at all the longest wait.
        const int64_t wait = std::clamp<int64_t>(NextDue() - Now(), 0, kLongestWaitMs);
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate is tested before sleeping, so a call queued since RunDue is not missed.
        m_wake.wait_for(lock, std::chrono::milliseconds(wait), [this] { return !m_pending.empty(); });
    }
}
