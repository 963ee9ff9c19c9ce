#include "cli/monitor_log.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

MonitorLog::~MonitorLog()
{
    if (m_file) std::fclose(m_file);
}

bool MonitorLog::Fail(const std::string& what)
{
    m_failure = m_path + ": " + what;
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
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
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(m_path, ec);
    // Appending to a FIFO would wait for a reader; a folder takes no lines.
    if (fs::is_directory(status)) return Fail("is a folder");
    if (fs::is_fifo(status)) return Fail("is a FIFO");
    m_file = std::fopen(m_path.c_str(), "ab");
    if (!m_file) return Fail(std::strerror(errno));
    m_regular = fs::is_regular_file(m_path, ec);
    m_size = m_regular ? static_cast<long long>(fs::file_size(m_path, ec)) : 0;
    return Write(m_header);
}

bool MonitorLog::Write(const std::string& line)
{
    if (!m_file) return false;
    if (m_regular && m_maxBytes > 0 && m_size > 0 &&
        m_size + static_cast<long long>(line.size()) + 1 > m_maxBytes && &line != &m_header)
        if (!Rotate()) return false;
    errno = 0;
    if (std::fputs(line.c_str(), m_file) < 0 || std::fputc('\n', m_file) == EOF || std::fflush(m_file) != 0)
        return Fail(std::strerror(errno != 0 ? errno : EIO));
    m_size += static_cast<long long>(line.size()) + 1;
    return true;
}

bool MonitorLog::Rotate()
{
    std::fclose(m_file);
    m_file = nullptr;
    std::error_code ec;
    std::filesystem::rename(m_path, m_path + ".1", ec);
    if (ec) return Fail("cannot be rotated to " + m_path + ".1: " + ec.message());
    return OpenFile();
}

bool MonitorLog::Reopen()
{
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    return OpenFile();
}
