#include "qt/delivery_mailbox.h"

#include <QCoreApplication>
#include <QEvent>

#include <chrono>
#include <thread>

namespace
{

const QEvent::Type kServeEvent = static_cast<QEvent::Type>(QEvent::User + 7);

using Clock = std::chrono::steady_clock;
// How long the GUI thread keeps serving before it goes back to its loop, and
// how long it waits for the next request of a burst.
constexpr auto kSlice = std::chrono::milliseconds(4);
constexpr auto kIdle = std::chrono::microseconds(15);
// How long a sender waits for its answer before it sleeps.
constexpr auto kSenderWait = std::chrono::microseconds(20);
// Waits shorter than this spin on the processor; longer ones give it up, so
// the other side can run when both share one core.
constexpr auto kSpin = std::chrono::microseconds(2);

void Pause(Clock::duration waited)
{
    if (waited < kSpin) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        return;
    }
    std::this_thread::yield();
}

} // namespace

DeliveryMailbox::DeliveryMailbox(std::function<void(DeliveryRequest&)> handle) : m_handle(std::move(handle))
{
}

intptr_t DeliveryMailbox::Deliver(DeliveryRequest request)
{
    std::lock_guard<std::mutex> sender(m_senders);
    m_request = std::move(request);
    m_state.store(kFull);
    if (!m_awake.exchange(true)) Wake();

    const auto start = Clock::now();
    for (auto waited = Clock::duration::zero(); waited < kSenderWait && m_state.load() != kDone;
         waited = Clock::now() - start)
        Pause(waited);
    if (m_state.load() != kDone) {
        std::unique_lock<std::mutex> lock(m_sleepLock);
        m_senderAsleep.store(true);
        m_handled.wait(lock, [this] { return m_state.load() == kDone; });
        m_senderAsleep.store(false);
    }
    const intptr_t result = m_request.result;
    m_request = DeliveryRequest{};
    m_state.store(kEmpty);
    return result;
}

void DeliveryMailbox::Wake()
{
    QCoreApplication::postEvent(this, new QEvent(kServeEvent));
}

bool DeliveryMailbox::ServeOne()
{
    int full = kFull;
    if (!m_state.compare_exchange_strong(full, kTaken)) return false;
    m_handle(m_request);
    m_state.store(kDone);
    if (m_senderAsleep.load()) {
        std::lock_guard<std::mutex> lock(m_sleepLock);
        m_handled.notify_one();
    }
    return true;
}

void DeliveryMailbox::ServeWaiting()
{
    while (ServeOne()) {
    }
}

void DeliveryMailbox::ServeSlice()
{
    const auto end = Clock::now() + kSlice;
    auto idleSince = Clock::now();
    for (;;) {
        if (ServeOne()) {
            idleSince = Clock::now();
            if (idleSince > end) break;
            continue;
        }
        const auto now = Clock::now();
        if (now > end || now - idleSince > kIdle) break;
        Pause(now - idleSince);
    }
    m_awake.store(false);
    // A request that came in as the slice ended is served after the loop's
    // other work, through a wake-up of its own.
    if (m_state.load() == kFull && !m_awake.exchange(true)) Wake();
}

bool DeliveryMailbox::event(QEvent* event)
{
    if (event->type() != kServeEvent) return QObject::event(event);
    ServeSlice();
    return true;
}
