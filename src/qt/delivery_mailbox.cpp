/*
 * Passes work from other threads to the thread the mailbox lives in, through two queues under one
 * mutex. A sender queues its item, then posts a Qt event; event() runs the serve callback, and
 * Take, TakePosted and Complete let the host empty the queues and release waiting senders.
 * Requests are queued as pointers, so one must stay alive until its WaitDone returns; posted
 * messages are copied.
 */
#include "qt/delivery_mailbox.h"

#include <QCoreApplication>
#include <QEvent>

namespace
{

const QEvent::Type kServeEvent = static_cast<QEvent::Type>(QEvent::User + 7);

} // namespace

DeliveryMailbox::DeliveryMailbox(std::function<void()> serve) : m_serve(std::move(serve)) {}

intptr_t DeliveryMailbox::Deliver(DeliveryRequest& request)
{
    HandOver(request);
    return WaitDone(request);
}

void DeliveryMailbox::HandOver(DeliveryRequest& request)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Cleared before queuing, so a reused request does not look finished at once.
        request.done = false;
        m_requests.push_back(&request);
    }
    Wake();
}

intptr_t DeliveryMailbox::WaitDone(DeliveryRequest& request)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Tests this request's own flag: the condition is shared by all senders, and completion may
    // come before the wait begins.
    m_completed.wait(lock, [&] { return request.done; });
    return request.result;
}

void DeliveryMailbox::Post(const PostedMessage& message)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_posted.push_back(message);
    }
    Wake();
}

DeliveryRequest* DeliveryMailbox::Take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_requests.empty()) return nullptr;
    DeliveryRequest* request = m_requests.front();
    m_requests.pop_front();
    return request;
}

bool DeliveryMailbox::HasRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_requests.empty();
}

std::optional<PostedMessage> DeliveryMailbox::TakePosted()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_posted.empty()) return std::nullopt;
    PostedMessage message = m_posted.front();
    m_posted.pop_front();
    return message;
}

void DeliveryMailbox::Complete(DeliveryRequest& request, intptr_t result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    request.result = result;
    // Result and flag change under the lock, so the sender cannot return and drop the request
    // while it is being written.
    request.done = true;
    m_completed.notify_all();
}

void DeliveryMailbox::Wake()
{
    QCoreApplication::postEvent(this, new QEvent(kServeEvent));
}

bool DeliveryMailbox::event(QEvent* event)
{
    if (event->type() != kServeEvent) return QObject::event(event);
    // Wakes are not merged, so serve may run after an earlier run has already emptied the queues.
    m_serve();
    return true;
}
