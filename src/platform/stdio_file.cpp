/*
 * Reads and writes whole files through a table of file calls, with one buffer that serves either
 * direction. Reading refills the buffer in chunks and cuts lines out of it. Writing gathers bytes
 * and passes them on to a temporary file once a chunk is full; closing then commits that file over
 * the target or removes it. A failed write is remembered, so later writes are ignored and the
 * close cannot commit.
 */
#include "platform/stdio_file.h"

#include "platform/file_beside.h"

namespace
{

constexpr size_t kChunk = 64 * 1024;

} // namespace

StdioFile::StdioFile(FileCalls calls) : m_calls(std::move(calls)) {}

StdioFile::~StdioFile()
{
    Close();
}

bool StdioFile::Open(const std::string& path, Mode mode)
{
    // Finishes a file still open, committing it if it was being written, before the fields it
    // needs are reset.
    Close();
    m_path = path;
    m_buffer.clear();
    m_readAt = 0;
    m_readEnd = false;
    m_failed = false;
    m_failure = Failure::None;
    m_systemReason.clear();
    m_writing = mode == WriteTruncate || mode == WriteBinary;
    m_binary = mode == WriteBinary;
    if (m_writing) {
        // Refused before a temporary file is created, so nothing has to be cleaned up.
        if (m_calls.kindAt(path) == PathKind::Other) return Fail(Failure::NotAFile);
        m_handle = CreateBeside(m_calls, path, m_tempPath);
        return m_handle >= 0 || Fail(Failure::System);
    }
    m_handle = m_calls.openRead(path);
    if (m_handle < 0 && mode == ReadCreate && m_calls.createIfMissing(path))
        m_handle = m_calls.openRead(path);
    return m_handle >= 0 || Fail(Failure::System);
}

bool StdioFile::Fail(Failure failure)
{
    // The system's text is fetched at once, before another call, such as those of Discard, can
    // replace it. The false result lets callers return the failure directly.
    m_failure = failure;
    if (failure == Failure::System) m_systemReason = m_calls.lastErrorText();
    return false;
}

bool StdioFile::FillReadBuffer()
{
    if (m_readEnd) return false;
    // Drops the bytes already taken, so the buffer does not grow with the file.
    m_buffer.erase(0, m_readAt);
    m_readAt = 0;
    const size_t had = m_buffer.size();
    m_buffer.resize(had + kChunk);
    const long got = m_calls.read(m_handle, m_buffer.data() + had, kChunk);
    m_buffer.resize(had + (got > 0 ? static_cast<size_t>(got) : 0));
    // A failed read ends the file as its end would.
    if (got <= 0) m_readEnd = true;
    return got > 0;
}

bool StdioFile::ReadString(Text& line)
{
    line.Empty();
    if (m_handle < 0 || m_writing) return false;
    std::string& bytes = line.bytes();
    bool any = false;
    for (;;) {
        // At the end of the file, any tells a last line without LF (true) from no line at all
        // (false).
        if (m_readAt == m_buffer.size() && !FillReadBuffer()) return any;
        const size_t lf = m_buffer.find('\n', m_readAt);
        const size_t end = lf == std::string::npos ? m_buffer.size() : lf;
        bytes.append(m_buffer, m_readAt, end - m_readAt);
        any = true;
        if (lf == std::string::npos) {
            m_readAt = m_buffer.size();
            continue;
        }
        m_readAt = lf + 1;
        // Looks at the gathered line, not the buffer, so a CR that ended one chunk is still
        // dropped when its LF opens the next. Only one CR goes.
        if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
        return true;
    }
}

void StdioFile::Write(const Text& bytes)
{
    if (m_handle < 0 || !m_writing || m_failed) return;
    if (m_binary)
        m_buffer += bytes.bytes();
    else
        for (const char c : bytes.bytes()) {
            if (c == '\n') m_buffer.push_back('\r');
            m_buffer.push_back(c);
        }
    // Fail returns false, so m_failed becomes true here and the reason of this first failure is
    // kept.
    if (m_buffer.size() >= kChunk && !WritePending()) m_failed = !Fail(Failure::System);
}

bool StdioFile::WritePending()
{
    size_t done = 0;
    while (done < m_buffer.size()) {
        // A call may take only part of the bytes; done moves on and the rest is offered again.
        const long n = m_calls.write(m_handle, m_buffer.data() + done, m_buffer.size() - done);
        if (n <= 0) return false; // a full disk, or a write that moves nothing
        done += static_cast<size_t>(n);
    }
    m_buffer.clear();
    return true;
}

bool StdioFile::Commit()
{
    if (m_failed) return false; // its reason was taken when it failed
    // The data must reach the disk before the rename; otherwise a power cut could leave the name
    // on an incomplete file.
    if (!WritePending() || !m_calls.flushToDisk(m_handle)) return Fail(Failure::System);
    const int handle = m_handle;
    // Cleared before the close is tried, so that Discard does not close the same handle again if
    // it fails.
    m_handle = -1;
    if (!m_calls.close(handle)) return Fail(Failure::System);
    // Looked at again: something may have taken the name since the open.
    if (m_calls.kindAt(m_path) == PathKind::Other) return Fail(Failure::NotAFile);
    if (!m_calls.replace(m_tempPath, m_path)) return Fail(Failure::System);
    // The new file is in place; only its survival across a power cut is left.
    (void)m_calls.flushFolder(FolderOf(m_path));
    return true;
}

void StdioFile::Discard()
{
    // The handle is already -1 when Commit failed after its close; then only the temporary file is
    // left to remove.
    if (m_handle >= 0) (void)m_calls.close(m_handle);
    m_handle = -1;
    (void)m_calls.remove(m_tempPath);
}

bool StdioFile::Close()
{
    // Also makes a second Close, or the destructor after one, do nothing; the result is then false
    // although no save failed.
    if (m_handle < 0) return false;
    bool saved = true;
    if (m_writing) {
        saved = Commit();
        if (!saved) Discard();
    } else {
        (void)m_calls.close(m_handle);
        m_handle = -1;
    }
    m_buffer.clear();
    m_writing = false;
    return saved;
}
