// The file system calls the text-mode file makes, in one table, so that tests
// can make any single step of a read or a save fail where a real disk never
// would on demand.
#pragma once

#include <functional>
#include <string>

// What stands at a path, the link itself rather than what it points at.
enum class PathKind {
    Missing, // nothing (or nothing that can be seen)
    File,    // a regular file
    Link,    // a symbolic link, whatever it points at
    Other,   // a device, a FIFO, a folder, a socket: never written
};

// Why a file could not be saved or written.
enum class FileFailure {
    None,
    NotAFile, // a device, a FIFO or a folder stands at the path: left as it is
    System,   // the system refused a step, in its own words
};

struct FileCalls {
    std::function<PathKind(const std::string& path)> kindAt;
    // An existing regular file for reading (a link to one is followed): a
    // handle >= 0, or -1.
    std::function<int(const std::string& path)> openRead;
    // Creates the file empty when nothing is at the path; an existing file is
    // never truncated, and a link (even one to nothing) is never followed.
    std::function<bool(const std::string& path)> createIfMissing;
    // A new file for writing; fails when the name is taken (a handle >= 0, or -1).
    std::function<int(const std::string& path)> createNew;
    // An existing regular file for writing at its end, never through a link.
    std::function<int(const std::string& path)> openAppend;
    // Bytes moved (a short count is not a failure), 0 at the end of a read, -1 on failure.
    std::function<long(int handle, char* buffer, unsigned long count)> read;
    std::function<long(int handle, const char* bytes, unsigned long count)> write;
    // Written bytes onto the disk itself, not only into the system's cache.
    std::function<bool(int handle)> flushToDisk;
    std::function<bool(int handle)> close;
    // Puts `from` in the place of `to` in one step: a reader finds the old
    // file or the new one, never neither. A link at `to` is replaced, not followed.
    std::function<bool(const std::string& from, const std::string& to)> replace;
    std::function<bool(const std::string& path)> remove;
    // Makes a replace in the folder last across a power cut.
    std::function<bool(const std::string& folder)> flushFolder;
    // The system's words (CP936) for why the last call of this thread failed.
    std::function<std::string()> lastErrorText;
};

// The system's own calls.
FileCalls SystemFileCalls();
