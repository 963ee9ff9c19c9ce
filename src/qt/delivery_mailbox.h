// What other threads ask of the GUI thread: synchronous requests (a message,
// a batch of messages, a box), each waited for by its sender, and posted
// messages that nobody waits for.
//
// A sender queues its request, wakes the GUI thread with one posted event and
// sleeps on a condition variable until the GUI thread completes the request;
// neither side spins. The mailbox only queues and wakes: what serving means
// is the host's (`serve` runs on the GUI thread whenever requests are there).
#pragma once

#include "platform/text.h"
#include "platform/window.h"

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

struct DeliveryRequest {
    enum class Kind { Message, Batch, Box } kind = Kind::Message;
    unsigned message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    const SentMessage* batch = nullptr; // the sender's, alive while it waits
    size_t count = 0;
    Text text;    // a box's text
    Text caption; // an error box's caption
    bool error = false;
    intptr_t result = 0;
    bool done = false; // guarded by the mailbox
};

struct PostedMessage {
    unsigned message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

class DeliveryMailbox : public QObject
{
  public:
    // `serve` runs on the GUI thread (the thread that makes the mailbox).
    explicit DeliveryMailbox(std::function<void()> serve);

    // From a thread other than the GUI thread: blocks until Complete(request).
    intptr_t Deliver(DeliveryRequest& request);
    // Deliver in two steps: queued now, waited for later.
    void HandOver(DeliveryRequest& request);
    intptr_t WaitDone(DeliveryRequest& request);
    // From any thread: queued, nobody waits.
    void Post(const PostedMessage& message);

    // GUI thread.
    DeliveryRequest* Take();
    bool HasRequests();
    std::optional<PostedMessage> TakePosted();
    void Complete(DeliveryRequest& request, intptr_t result);
    // Makes `serve` run again soon, e.g. for posted messages held back.
    void Wake();

  protected:
    bool event(QEvent* event) override;

  private:
    std::function<void()> m_serve;
    std::mutex m_mutex;
    std::condition_variable m_completed;
    std::deque<DeliveryRequest*> m_requests;
    std::deque<PostedMessage> m_posted;
};
