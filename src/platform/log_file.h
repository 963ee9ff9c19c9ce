// A file written as things happen (a session log): every Write reaches the
// file at once, so it holds what happened right up to a crash.
//
// Like a save, it writes only a regular file of its own: a symbolic link at
// the path is replaced by a new file, never written through; a device, a
// FIFO or a folder there is refused and left as it is; a missing folder is
// a failure, never created.
#pragma once

#include "platform/file_calls.h"

#include <string>
#include <string_view>

class LogFile
{
  public:
    enum class Start {
        New,    // an existing file is replaced by an empty one
        Append, // an existing regular file is written on at its end
    };

    explicit LogFile(FileCalls calls = SystemFileCalls());
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    bool Open(const std::string& path, Start start);
    bool IsOpen() const { return m_handle >= 0; }
    // All the bytes, or false (and the file stays open for nothing more).
    bool Write(std::string_view bytes);
    void Close();

    FileFailure LastFailure() const { return m_failure; }
    // The system's words for a System failure, CP936.
    const std::string& SystemReason() const { return m_systemReason; }

  private:
    bool Fail(FileFailure failure);
    // A new empty file put in the place of whatever regular file or link is at path.
    int ReplaceWithNew(const std::string& path);

    FileCalls m_calls;
    int m_handle = -1;
    FileFailure m_failure = FileFailure::None;
    std::string m_systemReason;
};
