// The system's serial devices through termios, poll and eventfd.
//
// Every OS call the line makes goes through a PosixSerialCalls table, so tests
// can make a call fail (EINTR, EAGAIN, EIO, a configuration refused) or come
// back short where a pseudo-terminal never would.
#pragma once

#include "platform/serial_line.h"

#include <functional>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>

struct PosixSerialCalls {
    std::function<int(const char* path, int flags)> open;
    std::function<int(int fd)> close;
    std::function<int(int fd, unsigned long request, void* arg)> ioctl;
    std::function<int(int fd, termios* t)> tcgetattr;
    std::function<int(int fd, int actions, const termios* t)> tcsetattr;
    std::function<int(int fd, int queue)> tcflush;
    std::function<int(pollfd* fds, nfds_t count, int timeoutMs)> poll;
    std::function<ssize_t(int fd, void* buf, size_t count)> read;
    std::function<ssize_t(int fd, const void* buf, size_t count)> write;
    std::function<int(int fd, int operation)> flock;
    std::function<int(int fd, struct stat* st)> fstat;
};

// The real calls.
PosixSerialCalls SystemSerialCalls();

// What a caller will take for a line: any terminal, or a pseudo-terminal's
// slave only (a line some program made, never a port of the machine).
enum class TerminalKind { Any, PseudoTerminal };

// Opens devicePath as every program of the project opens a device: never a
// system console (not even opened), never another device than the one
// RequiredDevice names, only a terminal (a character device whose line
// settings can be read; they are left in settings) and, when asked, only a
// pseudo-terminal. The descriptor (non-blocking, close-on-exec), or -1 with
// LastLineError() saying why.
int OpenTerminal(const std::string& devicePath, const PosixSerialCalls& os, const PortNamespaceRoots& roots,
                 termios& settings, TerminalKind kind = TerminalKind::Any);

// OpenSerialDevice with a table of one's own.
std::unique_ptr<SerialLine> OpenPosixSerialLine(const std::string& devicePath, PosixSerialCalls calls,
                                                const PortNamespaceRoots& roots = PortNamespaceRoots{});
