// Events as eventfd counters, so one poll() can watch them beside a device.
#include "platform/serial_line.h"

#include "platform/posix/errno_text.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

LineEvent::LineEvent() : m_handle(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

LineEvent::~LineEvent()
{
    if (m_handle >= 0) close(static_cast<int>(m_handle));
}

// The flag and the counter change together under the mutex, so poll() sees
// the descriptor readable exactly while the event is set.
void LineEvent::Set()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_set.load()) return;
    uint64_t one = 1;
    while (write(static_cast<int>(m_handle), &one, sizeof one) < 0 && errno == EINTR) {
    }
    m_set.store(true);
}

void LineEvent::Reset()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_set.load()) return;
    uint64_t value = 0;
    while (read(static_cast<int>(m_handle), &value, sizeof value) < 0 && errno == EINTR) {
    }
    m_set.store(false);
}

int WaitForLineEvents(LineEvent* const* events, int count, int timeoutMs)
{
    std::vector<pollfd> fds(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        fds[static_cast<size_t>(i)] = {static_cast<int>(events[i]->NativeHandle()), POLLIN, 0};
    while (true) {
        for (int i = 0; i < count; ++i)
            if (events[i]->IsSet()) return i;
        int n = poll(fds.data(), fds.size(), timeoutMs);
        if (n == 0) return -1;
        if (n < 0 && errno != EINTR) return -1;
        // Readiness is only a hint: the flags decide, checked in index order above.
    }
}

std::string LineErrorText(LineErrorCode code)
{
    int error = EINVAL;
    switch (code) {
    case LineErrorCode::InvalidArgument:
        error = EINVAL;
        break;
    case LineErrorCode::DeviceGone:
        error = EIO;
        break;
    case LineErrorCode::TimedOut:
        error = ETIMEDOUT;
        break;
    case LineErrorCode::BadHandle:
        error = EBADF;
        break;
    }
    return ErrnoText(error);
}
