// Events as manual-reset event objects, so one WaitForMultipleObjects can
// watch them beside a device's overlapped operation.
#include "platform/serial_line.h"

#include <windows.h>

#include <vector>

LineEvent::LineEvent() : m_handle(reinterpret_cast<intptr_t>(CreateEventW(nullptr, TRUE, FALSE, nullptr))) {}

LineEvent::~LineEvent()
{
    if (m_handle != 0) CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

// The flag and the event object change together under the mutex, so a wait
// sees the object signalled exactly while the event is set.
void LineEvent::Set()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_set.load()) return;
    SetEvent(reinterpret_cast<HANDLE>(m_handle));
    m_set.store(true);
}

void LineEvent::Reset()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_set.load()) return;
    ResetEvent(reinterpret_cast<HANDLE>(m_handle));
    m_set.store(false);
}

int WaitForLineEvents(LineEvent* const* events, int count, int timeoutMs)
{
    std::vector<HANDLE> handles(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        handles[static_cast<size_t>(i)] = reinterpret_cast<HANDLE>(events[i]->NativeHandle());
    for (;;) {
        for (int i = 0; i < count; ++i)
            if (events[i]->IsSet()) return i;
        const DWORD result = WaitForMultipleObjects(static_cast<DWORD>(count), handles.data(), FALSE,
                                                    timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs));
        if (result == WAIT_TIMEOUT || result == WAIT_FAILED) return -1;
        // The flags decide, in index order, as on every platform.
    }
}
