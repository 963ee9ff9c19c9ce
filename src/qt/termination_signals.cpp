#include "qt/termination_signals.h"

#include "qt/qt_host.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// [0] written by the handler, [1] read by the GUI thread.
int g_signalPair[2] = {-1, -1};
QSocketNotifier* g_notifier = nullptr; // for the rest of the process

void OnTerminationSignal(int)
{
    const char byte = 1;
    // Only what a signal handler may do: one write, errno left as it was.
    const int saved = errno;
    [[maybe_unused]] const ssize_t n = write(g_signalPair[0], &byte, 1);
    errno = saved;
}

} // namespace

void CloseOnTerminationSignals(QtHost& host)
{
    if (g_signalPair[0] >= 0) return;
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPair) != 0) return;
    g_notifier = new QSocketNotifier(g_signalPair[1], QSocketNotifier::Read);
    QObject::connect(g_notifier, &QSocketNotifier::activated, g_notifier, [&host] {
        char bytes[16];
        while (read(g_signalPair[1], bytes, sizeof bytes) > 0) {
        }
        host.CloseWindow();
    });
    struct sigaction action {
    };
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}
