// The monitor's log file: its lines appended as they are shown, each flushed
// at once, a header line whenever the file is (re)opened. Reopened on
// request (SIGHUP, for logrotate); rotated to FILE.1 at a size, when given.
#pragma once

#include "platform/log_file.h"

#include <string>

class MonitorLog
{
  public:
    MonitorLog() = default;
    ~MonitorLog();
    MonitorLog(const MonitorLog&) = delete;
    MonitorLog& operator=(const MonitorLog&) = delete;

    // Opens `path` for appending (created when missing; a link is replaced
    // by a new file, a device, a FIFO or a folder refused) and writes the
    // header. False, with Failure(), when that fails.
    bool Open(const std::string& path, long long maxBytes, std::string header);
    bool IsOpen() const { return m_file.IsOpen(); }
    // The line and its end, flushed; false, with Failure(), when the write failed.
    bool Write(const std::string& line);
    // Closes and opens the file again by its name (it may have been moved away).
    bool Reopen();
    const std::string& Failure() const { return m_failure; }

  private:
    bool OpenFile();
    bool Rotate();
    bool Fail(const std::string& what);

    LogFile m_file;
    std::string m_path;
    std::string m_header;
    long long m_maxBytes = 0;
    long long m_size = 0;
    std::string m_failure;
};
