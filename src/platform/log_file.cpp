#include "platform/log_file.h"

#include "platform/file_beside.h"

LogFile::LogFile(FileCalls calls) : m_calls(std::move(calls)) {}

LogFile::~LogFile()
{
    Close();
}

bool LogFile::Fail(FileFailure failure)
{
    m_failure = failure;
    if (failure == FileFailure::System) m_systemReason = m_calls.lastErrorText();
    return false;
}

int LogFile::ReplaceWithNew(const std::string& path)
{
    if (m_calls.kindAt(path) == PathKind::Missing) {
        const int handle = m_calls.createNew(path);
        if (handle < 0) Fail(FileFailure::System);
        return handle;
    }
    // An empty file beside, closed (an open file cannot be renamed on every
    // system) and put in the place of the old one or the link; then opened
    // where it now is, never through a link that took the name meanwhile.
    std::string made;
    const int handle = CreateBeside(m_calls, path, made);
    if (handle < 0) return Fail(FileFailure::System), -1;
    if (!m_calls.close(handle)) {
        Fail(FileFailure::System);
    } else if (m_calls.kindAt(path) == PathKind::Other) {
        Fail(FileFailure::NotAFile);
    } else if (m_calls.replace(made, path)) {
        const int opened = m_calls.openAppend(path);
        if (opened < 0) Fail(FileFailure::System);
        return opened;
    } else {
        Fail(FileFailure::System);
    }
    (void)m_calls.remove(made);
    return -1;
}

bool LogFile::Open(const std::string& path, Start start)
{
    Close();
    m_failure = FileFailure::None;
    m_systemReason.clear();
    const PathKind kind = m_calls.kindAt(path);
    if (kind == PathKind::Other) return Fail(FileFailure::NotAFile);
    if (start == Start::Append && kind == PathKind::File) {
        m_handle = m_calls.openAppend(path);
        return m_handle >= 0 || Fail(FileFailure::System);
    }
    m_handle = ReplaceWithNew(path);
    return m_handle >= 0;
}

bool LogFile::Write(std::string_view bytes)
{
    if (m_handle < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const long n = m_calls.write(m_handle, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return Fail(FileFailure::System);
        done += static_cast<size_t>(n);
    }
    return true;
}

void LogFile::Close()
{
    if (m_handle >= 0) (void)m_calls.close(m_handle);
    m_handle = -1;
}
