// The session log: every frame sent and received and every log line of the
// view, one line each, written to a file as it happens.
//
// The file is UTF-8 with CR LF line ends (as the view's own saved text):
//     2026-12-25 02:40:01.123 +0ms TX 55 AA 04 27 00 00 00 2B
//     2026-12-25 02:40:01.173 +50ms RX 55 AB 04 27 0E 12 00 4D
//     2026-12-25 02:40:01.623 +450ms LOG 电台连通
// The time is the local time of day: for a received frame that of its first
// byte, for a sent one that of its hand-over to the port, for a log line that
// of its insertion. The gap is the time since the entry before (+0ms for the
// first). Frames are hex whatever the view shows, so the file holds the bytes
// exactly.
//
// A received frame is written as its bytes come, so an endless stream needs
// no more memory than a few KiB: its line starts with the first byte and ends
// with the frame. What is written waits in memory until 4 KiB have gathered,
// the frame ends or Flush() is called. An entry that comes while a frame is
// being received ends that frame's line; the frame's further bytes go on in
// an RX line of their own, timed by its first byte.
#pragma once

#include "platform/log_file.h"
#include "platform/text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// "2026-12-25 02:40:01.123" and "02:40:01.123", in local time.
std::string LocalDateTimeText(int64_t msSinceEpoch);
std::string LocalTimeOfDayText(int64_t msSinceEpoch);

enum class LogEntry { Received, Sent, Line };

// One line of the file without its line end.
std::string SessionLogLine(int64_t atMs, int64_t gapMs, LogEntry kind, std::string_view payload);

class SessionLog
{
  public:
    SessionLog() = default;
    ~SessionLog();
    SessionLog(const SessionLog&) = delete;
    SessionLog& operator=(const SessionLog&) = delete;

    // Starts a new file at path (an existing file or link is replaced; a
    // device, a FIFO or a folder is not). False, with the reason in `why`,
    // when it cannot be made.
    bool Start(const std::string& path, Text& why);
    void Stop();
    bool Active() const { return m_file.IsOpen(); }

    // Each writes and flushes one line. False when that failed: the log has
    // then stopped, and Failure() says why.
    bool Frame(int64_t atMs, LogEntry direction, const uint8_t* bytes, size_t count);
    bool Line(int64_t atMs, const Text& cp936);
    const Text& Failure() const { return m_failure; }

    // The frame being received, a byte at a time: a line is open from its
    // first byte (ReceivedLineOpen) until EndReceived.
    bool ReceivedLineOpen() const { return m_receivedOpen; }
    bool StartReceived(int64_t atMs);
    bool ReceivedByte(uint8_t byte);
    bool EndReceived();
    // Writes what waits in memory.
    bool Flush();

  private:
    bool Write(int64_t atMs, LogEntry kind, std::string_view payload);
    void Begin(int64_t atMs, LogEntry kind);

    LogFile m_file;
    std::optional<int64_t> m_lastAt;
    Text m_failure; // CP936
    std::string m_pending; // written, not yet in the file
    bool m_receivedOpen = false;
};
