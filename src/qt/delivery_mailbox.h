// Synchronous delivery from another thread to the GUI thread through one slot.
//
// The sender fills the slot and waits until the GUI thread has handled it.
// One posted event wakes the GUI thread, which then keeps serving the slot for
// a slice of a few milliseconds (as long as requests keep coming) before it
// returns to its event loop, so timers and painting go on. A burst of bytes
// thus costs one event, not one per byte; each byte is still handled on its
// own, in order, and the next is sent only after the previous was handled.
#pragma once

#include "platform/text.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

struct DeliveryRequest {
    enum class Kind { Message, Box } kind = Kind::Message;
    unsigned message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    Text text;    // a box's text
    Text caption; // an error box's caption
    bool error = false;
    intptr_t result = 0;
};

class DeliveryMailbox : public QObject
{
  public:
    // `handle` runs on the GUI thread (the thread that makes the mailbox).
    explicit DeliveryMailbox(std::function<void(DeliveryRequest&)> handle);

    // From a thread other than the GUI thread: blocks until handled.
    intptr_t Deliver(DeliveryRequest request);
    // GUI thread: handles whatever is waiting now.
    void ServeWaiting();

  protected:
    bool event(QEvent* event) override;

  private:
    enum : int { kEmpty, kFull, kTaken, kDone };

    bool ServeOne();
    void ServeSlice();
    void Wake();

    std::function<void(DeliveryRequest&)> m_handle;
    std::mutex m_senders; // one sender at a time owns the slot
    DeliveryRequest m_request;
    std::atomic<int> m_state{kEmpty};
    std::atomic<bool> m_awake{false}; // a wake-up is posted or the GUI thread is serving
    std::mutex m_sleepLock;           // a sender that stopped spinning sleeps here
    std::condition_variable m_handled;
    std::atomic<bool> m_senderAsleep{false};
};
