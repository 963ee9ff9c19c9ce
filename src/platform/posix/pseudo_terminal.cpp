/*
 * Tells a slave by its device number alone, and opens one from its master's descriptor, with the
 * name as second choice.
 */
#include "platform/posix/pseudo_terminal.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>

namespace
{

// The majors the kernel gives Unix98 pseudo-terminal slaves.
constexpr unsigned kFirstPtyMajor = 136, kLastPtyMajor = 143;

} // namespace

bool IsPseudoTerminalSlave(dev_t device)
{
    const unsigned devMajor = major(device);
    return devMajor >= kFirstPtyMajor && devMajor <= kLastPtyMajor;
}

int OpenPseudoTerminalSlave(int master)
{
    constexpr int kFlags = O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
#ifdef TIOCGPTPEER
    // A kernel older than the headers refuses this request, so failure falls through to the name.
    if (const int fd = ioctl(master, TIOCGPTPEER, kFlags); fd >= 0) return fd;
#endif
    char name[128];
    return ptsname_r(master, name, sizeof name) == 0 ? open(name, kFlags) : -1;
}
