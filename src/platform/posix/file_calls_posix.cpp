// The file calls of the text-mode file with open/read/write/fsync/rename.
#include "platform/file_calls.h"

#include "platform/posix/errno_text.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

template <class Call> auto RetryInterrupted(Call call)
{
    for (;;) {
        const auto rc = call();
        if (rc >= 0 || errno != EINTR) return rc;
    }
}

int OpenFile(const std::string& path, int flags)
{
    // Mode 0666 less the umask, as the C library's fopen creates files.
    return RetryInterrupted([&] { return ::open(path.c_str(), flags | O_CLOEXEC, 0666); });
}

// Only a regular file is read: a FIFO would stop the program until someone
// writes to it, and a device such as /dev/zero never ends. Without blocking,
// so that opening a FIFO to find that out cannot wait either.
int OpenRegularFile(const std::string& path)
{
    const int fd = OpenFile(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

PathKind KindAt(const std::string& path)
{
    struct stat st {
    };
    if (::lstat(path.c_str(), &st) != 0) return PathKind::Missing;
    if (S_ISLNK(st.st_mode)) return PathKind::Link;
    return S_ISREG(st.st_mode) ? PathKind::File : PathKind::Other;
}

} // namespace

FileCalls SystemFileCalls()
{
    FileCalls calls;
    calls.kindAt = KindAt;
    calls.openRead = [](const std::string& path) { return OpenRegularFile(path); };
    // O_EXCL makes the create refuse any link, so a dangling one cannot
    // create its target elsewhere; what is there already is left alone.
    calls.createIfMissing = [](const std::string& path) {
        const int fd = OpenFile(path, O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK);
        if (fd >= 0) return ::close(fd), true;
        return errno == EEXIST;
    };
    calls.createNew = [](const std::string& path) { return OpenFile(path, O_WRONLY | O_CREAT | O_EXCL); };
    calls.openAppend = [](const std::string& path) {
        const int fd = OpenFile(path, O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) return -1;
        struct stat st {
        };
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            errno = EINVAL;
            return -1;
        }
        return fd;
    };
    calls.read = [](int fd, char* buffer, unsigned long count) {
        return static_cast<long>(RetryInterrupted([&] { return ::read(fd, buffer, count); }));
    };
    calls.write = [](int fd, const char* bytes, unsigned long count) {
        return static_cast<long>(RetryInterrupted([&] { return ::write(fd, bytes, count); }));
    };
    calls.flushToDisk = [](int fd) { return RetryInterrupted([&] { return ::fsync(fd); }) == 0; };
    // close is not retried: after EINTR the descriptor is already released.
    calls.close = [](int fd) { return ::close(fd) == 0; };
    calls.replace = [](const std::string& from, const std::string& to) {
        return std::rename(from.c_str(), to.c_str()) == 0;
    };
    calls.remove = [](const std::string& path) { return ::unlink(path.c_str()) == 0; };
    calls.flushFolder = [](const std::string& folder) {
        const int fd = OpenFile(folder, O_RDONLY | O_DIRECTORY);
        if (fd < 0) return false;
        const bool flushed = RetryInterrupted([&] { return ::fsync(fd); }) == 0;
        ::close(fd);
        return flushed;
    };
    calls.lastErrorText = [] { return ErrnoText(errno); };
    return calls;
}
