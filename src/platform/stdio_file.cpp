#include "platform/stdio_file.h"

#include <random>

namespace
{

constexpr size_t kChunk = 64 * 1024;
constexpr int kNameAttempts = 16;
constexpr const char* kSeparators = "/\\"; // a Windows path may use either

// A name in the file's own folder, so that the replace stays one step on one
// file system; hidden, so that a left-over after a crash does not show.
std::string TempNameBeside(const std::string& path)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    const size_t slash = path.find_last_of(kSeparators);
    const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    std::string name = path.substr(0, nameAt) + "." + path.substr(nameAt) + ".";
    for (int i = 0; i < 8; ++i)
        name += kLetters[pick(random)];
    return name + ".tmp";
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of(kSeparators);
    if (slash == std::string::npos) return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

} // namespace

StdioFile::StdioFile(FileCalls calls) : m_calls(std::move(calls)) {}

StdioFile::~StdioFile()
{
    Close();
}

bool StdioFile::Open(const std::string& path, Mode mode)
{
    Close();
    m_path = path;
    m_buffer.clear();
    m_readAt = 0;
    m_readEnd = false;
    m_failed = false;
    m_writing = mode == WriteTruncate;
    if (m_writing) {
        for (int attempt = 0; attempt < kNameAttempts && m_handle < 0; ++attempt) {
            m_tempPath = TempNameBeside(path);
            m_handle = m_calls.createNew(m_tempPath);
        }
        return m_handle >= 0;
    }
    m_handle = m_calls.openRead(path);
    if (m_handle < 0 && mode == ReadCreate && m_calls.createIfMissing(path))
        m_handle = m_calls.openRead(path);
    return m_handle >= 0;
}

bool StdioFile::FillReadBuffer()
{
    if (m_readEnd) return false;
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
        if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
        return true;
    }
}

void StdioFile::Write(const Text& bytes)
{
    if (m_handle < 0 || !m_writing || m_failed) return;
    for (const char c : bytes.bytes()) {
        if (c == '\n') m_buffer.push_back('\r');
        m_buffer.push_back(c);
    }
    if (m_buffer.size() >= kChunk && !WritePending()) m_failed = true;
}

bool StdioFile::WritePending()
{
    size_t done = 0;
    while (done < m_buffer.size()) {
        const long n = m_calls.write(m_handle, m_buffer.data() + done, m_buffer.size() - done);
        if (n <= 0) return false; // a full disk, or a write that moves nothing
        done += static_cast<size_t>(n);
    }
    m_buffer.clear();
    return true;
}

bool StdioFile::Commit()
{
    if (m_failed || !WritePending() || !m_calls.flushToDisk(m_handle)) return false;
    const int handle = m_handle;
    m_handle = -1;
    if (!m_calls.close(handle) || !m_calls.replace(m_tempPath, m_path)) return false;
    // The new file is in place; only its survival across a power cut is left.
    (void)m_calls.flushFolder(FolderOf(m_path));
    return true;
}

void StdioFile::Discard()
{
    if (m_handle >= 0) (void)m_calls.close(m_handle);
    m_handle = -1;
    (void)m_calls.remove(m_tempPath);
}

bool StdioFile::Close()
{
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
