// The file calls of the text-mode file with the C runtime's wide-name calls
// and MoveFileEx.
#include "platform/file_calls.h"

#include "platform/win32/system_error_text.h"
#include "platform/win32/wide_path.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace
{

int OpenFile(const std::string& path, int flags)
{
    return _wopen(PathFromUtf8(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

// Only a regular file is read: a device name such as NUL or COM1 is none.
int OpenRegularFile(const std::string& path)
{
    const int fd = OpenFile(path, _O_RDONLY);
    if (fd < 0) return -1;
    struct _stat64 st {
    };
    if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
        _close(fd);
        return -1;
    }
    return fd;
}

// A reparse point (a symbolic link or a junction) is a link; a folder or
// a device is never written.
PathKind KindAt(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(PathFromUtf8(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return PathKind::Link;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return PathKind::Other;
    return PathKind::File;
}

} // namespace

FileCalls SystemFileCalls()
{
    FileCalls calls;
    calls.kindAt = KindAt;
    calls.openRead = [](const std::string& path) { return OpenRegularFile(path); };
    // Only where nothing is: a link is never followed to create its target.
    calls.createIfMissing = [](const std::string& path) {
        if (KindAt(path) != PathKind::Missing) return true;
        const int fd = OpenFile(path, _O_WRONLY | _O_CREAT | _O_EXCL);
        if (fd < 0) return false;
        _close(fd);
        return true;
    };
    calls.createNew = [](const std::string& path) { return OpenFile(path, _O_WRONLY | _O_CREAT | _O_EXCL); };
    calls.openAppend = [](const std::string& path) {
        if (KindAt(path) != PathKind::File) return -1;
        return OpenFile(path, _O_WRONLY | _O_APPEND);
    };
    calls.read = [](int fd, char* buffer, unsigned long count) {
        return static_cast<long>(_read(fd, buffer, static_cast<unsigned>(count)));
    };
    calls.write = [](int fd, const char* bytes, unsigned long count) {
        return static_cast<long>(_write(fd, bytes, static_cast<unsigned>(count)));
    };
    calls.flushToDisk = [](int fd) { return _commit(fd) == 0; };
    calls.close = [](int fd) { return _close(fd) == 0; };
    // Write-through: the replace is on the disk when the call returns, so
    // there is no folder to flush afterwards.
    calls.replace = [](const std::string& from, const std::string& to) {
        return MoveFileExW(PathFromUtf8(from).c_str(), PathFromUtf8(to).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    };
    calls.remove = [](const std::string& path) { return DeleteFileW(PathFromUtf8(path).c_str()) != 0; };
    calls.flushFolder = [](const std::string&) { return true; };
    calls.lastErrorText = [] { return SystemErrorText(GetLastError()); };
    return calls;
}
