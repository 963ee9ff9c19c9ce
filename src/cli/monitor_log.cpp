/*
 * Appends lines to a file and keeps count of its size, so that a line which would pass the limit
 * first moves the file to ".1" and starts a new one. Opening, rotating and reopening all go
 * through OpenFile, which writes the header again. Any failure goes through Fail, which closes the
 * file, so later writes return false until it is opened again.
 */
#include "cli/monitor_log.h"

#include "cli/profile_file.h"
#include "platform/encoding.h"

#include <filesystem>
#include <system_error>

MonitorLog::~MonitorLog()
{
    m_file.Close();
}

bool MonitorLog::Fail(const std::string& what)
{
    m_failure = m_path + ": " + what;
    m_file.Close();
    return false;
}

bool MonitorLog::Open(const std::string& path, long long maxBytes, std::string header)
{
    m_path = path;
    m_maxBytes = maxBytes;
    m_header = std::move(header);
    return OpenFile();
}

bool MonitorLog::OpenFile()
{
    // Only a regular file of its own: a FIFO would wait for a reader, a
    // device would be written, a link written through.
    if (!m_file.Open(m_path, LogFile::Start::Append))
        return Fail(FileFailureWords(m_file.LastFailure(), m_file.SystemReason()));
    std::error_code ec;
    const auto size = std::filesystem::file_size(m_path, ec);
    m_size = ec ? 0 : static_cast<long long>(size);
    return Write(m_header);
}

bool MonitorLog::Write(const std::string& line)
{
    if (!m_file.IsOpen()) return false;
    // The 1 is the line end: with a limit of 100 and 90 bytes held, a line of 9 still fits and one
    // of 10 rotates. The header is told by its address and never rotates, or OpenFile and Rotate
    // could call each other without end.
    if (m_maxBytes > 0 && m_size > 0 && m_size + static_cast<long long>(line.size()) + 1 > m_maxBytes &&
        &line != &m_header)
        if (!Rotate()) return false;
    if (!m_file.Write(line + "\n")) return Fail(Cp936ToUtf8(m_file.SystemReason()));
    m_size += static_cast<long long>(line.size()) + 1;
    return true;
}

bool MonitorLog::Rotate()
{
    m_file.Close();
    std::error_code ec;
    std::filesystem::rename(m_path, m_path + ".1", ec);
    if (ec) return Fail("cannot be rotated to " + m_path + ".1: " + ec.message());
    return OpenFile();
}

bool MonitorLog::Reopen()
{
    m_file.Close();
    return OpenFile();
}
