/*
 * Counts stop signals and hang-ups in handlers that touch only sig_atomic_t globals, which the
 * program reads through StopRequests and HangUps. Nothing is counted until CatchStopRequests has
 * installed the handlers. Two separate queries tell whether standard error is a terminal and how
 * wide it is.
 */
#include "platform/console.h"

#include <csignal>
#include <sys/ioctl.h>
#include <unistd.h>

namespace
{

volatile std::sig_atomic_t g_stopRequests = 0;
volatile std::sig_atomic_t g_hangUps = 0;
volatile std::sig_atomic_t g_exitStatus = 130;

void OnStopSignal(int)
{
    if (g_stopRequests > 0) _exit(g_exitStatus); // async-signal-safe
    g_stopRequests = g_stopRequests + 1;
}

void OnHangUp(int)
{
    g_hangUps = g_hangUps + 1;
}

void Catch(int signal, void (*handler)(int))
{
    struct sigaction action {
    };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

} // namespace

bool StandardErrorIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

int StandardErrorColumns()
{
    winsize size{};
    if (!StandardErrorIsTerminal() || ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

void CatchStopRequests(int exitStatus)
{
    // Stored before the handlers go in, since a second stop signal exits with it.
    g_exitStatus = exitStatus;
    Catch(SIGINT, OnStopSignal);
    Catch(SIGTERM, OnStopSignal);
    Catch(SIGHUP, OnHangUp);
}

int StopRequests()
{
    return g_stopRequests;
}

int HangUps()
{
    return g_hangUps;
}
