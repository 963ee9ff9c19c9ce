// A buffered text-mode file: every LF written is stored as CR LF; a CR LF
// read is one LF. Reading yields lines without their line end.
//
// A file opened for writing is saved whole or not at all: the bytes go to a
// new file beside it, which Close flushes to the disk and puts in the old
// one's place in one step. Until then, and whenever a step fails, the old
// file stays as it was. A symbolic link at the path is replaced by the new
// file, never written through; a device, a FIFO or a folder at the path is
// refused and left as it is. A missing folder is a failure, never created.
#pragma once

#include "platform/file_calls.h"
#include "platform/text.h"

#include <string>

class StdioFile
{
  public:
    enum Mode {
        ReadCreate,    // read; create empty when missing; never truncate
        ReadExisting,  // read; a missing file is not created
        WriteTruncate, // write; the file becomes exactly what is written
        WriteBinary,   // as WriteTruncate, the bytes stored as they are
    };

    // Why the last Open or Close failed.
    using Failure = FileFailure;

    explicit StdioFile(FileCalls calls = SystemFileCalls());
    ~StdioFile(); // closes, as Close does
    StdioFile(const StdioFile&) = delete;
    StdioFile& operator=(const StdioFile&) = delete;

    bool Open(const std::string& path, Mode mode);
    // The next line without its line end (a CR right before the LF is dropped
    // too). A last line without a line end is a line; at the end: false.
    bool ReadString(Text& line);
    // Writes the bytes, each LF as CR LF.
    void Write(const Text& bytes);
    // For a file written: true when the file now holds what was written; on
    // false the old file is unchanged.
    bool Close();

    Failure LastFailure() const { return m_failure; }
    // The system's words for a System failure, CP936.
    const std::string& SystemReason() const { return m_systemReason; }

  private:
    bool Fail(Failure failure);
    bool FillReadBuffer();
    bool WritePending();
    bool Commit();
    void Discard();

    FileCalls m_calls;
    int m_handle = -1;
    bool m_writing = false;
    bool m_binary = false;
    bool m_failed = false;  // a write step failed: Close keeps the old file
    std::string m_path;     // the file asked for
    std::string m_tempPath; // while writing: the new file beside it
    std::string m_buffer;   // bytes read and not yet taken, or bytes to write
    size_t m_readAt = 0;
    bool m_readEnd = false;
    Failure m_failure = Failure::None;
    std::string m_systemReason;
};
