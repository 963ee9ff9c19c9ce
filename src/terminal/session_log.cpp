#include "terminal/session_log.h"

#include "app/save_failure_text.h"
#include "platform/encoding.h"
#include "platform/hex_codec.h"

#include <ctime>

namespace
{

// What may wait in memory before it goes to the file.
constexpr size_t kPendingBytes = 4096;

// The broken-down local time and the milliseconds of msSinceEpoch.
std::tm LocalTime(int64_t msSinceEpoch, int& ms)
{
    int64_t seconds = msSinceEpoch / 1000;
    ms = static_cast<int>(msSinceEpoch % 1000);
    if (ms < 0) ms += 1000, --seconds;
    const std::time_t t = static_cast<std::time_t>(seconds);
    // Only the GUI thread formats times, so the shared result is safe to use.
    const std::tm* local = std::localtime(&t);
    return local ? *local : std::tm{};
}

// A log text is one line of the view: its line end goes, and a break inside
// it (none is expected) would split the entry, so it becomes a space.
std::string OneLine(const Text& cp936)
{
    Text text = cp936;
    text.TrimRight("\r\n");
    std::string utf8 = Cp936ToUtf8(text.bytes());
    for (char& c : utf8)
        if (c == '\r' || c == '\n') c = ' ';
    return utf8;
}

const char* Tag(LogEntry kind)
{
    switch (kind) {
    case LogEntry::Received:
        return "RX";
    case LogEntry::Sent:
        return "TX";
    case LogEntry::Line:
        break;
    }
    return "LOG";
}

} // namespace

std::string LocalDateTimeText(int64_t msSinceEpoch)
{
    int ms = 0;
    const std::tm t = LocalTime(msSinceEpoch, ms);
    return FormatText("%04d-%02d-%02d %02d:%02d:%02d.%03d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                      t.tm_hour, t.tm_min, t.tm_sec, ms)
        .bytes();
}

std::string LocalTimeOfDayText(int64_t msSinceEpoch)
{
    int ms = 0;
    const std::tm t = LocalTime(msSinceEpoch, ms);
    return FormatText("%02d:%02d:%02d.%03d", t.tm_hour, t.tm_min, t.tm_sec, ms).bytes();
}

namespace
{

// The start of a line: its time, gap and tag.
std::string LineStart(int64_t atMs, int64_t gapMs, LogEntry kind)
{
    std::string line = LocalDateTimeText(atMs);
    line += FormatText(" %+lldms ", static_cast<long long>(gapMs)).bytes();
    line += Tag(kind);
    return line;
}

} // namespace

std::string SessionLogLine(int64_t atMs, int64_t gapMs, LogEntry kind, std::string_view payload)
{
    std::string line = LineStart(atMs, gapMs, kind);
    if (!payload.empty()) {
        line += ' ';
        line += payload;
    }
    return line;
}

SessionLog::~SessionLog()
{
    Stop();
}

bool SessionLog::Start(const std::string& path, Text& why)
{
    Stop();
    m_failure.Empty();
    m_lastAt.reset();
    if (m_file.Open(path, LogFile::Start::New)) return true;
    why = SaveFailureText(m_file.LastFailure(), m_file.SystemReason());
    return false;
}

void SessionLog::Stop()
{
    // The file ends in a whole line, also when a frame was coming in.
    if (m_file.IsOpen()) EndReceived();
    m_file.Close();
    m_pending.clear();
    m_receivedOpen = false;
}

bool SessionLog::Frame(int64_t atMs, LogEntry direction, const uint8_t* bytes, size_t count)
{
    return Write(atMs, direction, HexPairs(bytes, count));
}

bool SessionLog::Line(int64_t atMs, const Text& cp936)
{
    return Write(atMs, LogEntry::Line, OneLine(cp936));
}

bool SessionLog::StartReceived(int64_t atMs)
{
    if (!m_file.IsOpen()) return false;
    if (m_receivedOpen) return true;
    Begin(atMs, LogEntry::Received);
    m_receivedOpen = true;
    return true;
}

bool SessionLog::ReceivedByte(uint8_t byte)
{
    if (!m_receivedOpen) return false;
    m_pending += ' ';
    m_pending.append(HexForm(byte).bytes(), 0, 2);
    return m_pending.size() < kPendingBytes || Flush();
}

bool SessionLog::EndReceived()
{
    if (!m_receivedOpen) return true;
    m_receivedOpen = false;
    m_pending += "\r\n";
    return Flush();
}

void SessionLog::Begin(int64_t atMs, LogEntry kind)
{
    const int64_t gap = m_lastAt ? atMs - *m_lastAt : 0;
    m_lastAt = atMs;
    m_pending += LineStart(atMs, gap, kind);
}

bool SessionLog::Flush()
{
    if (!m_file.IsOpen()) return false;
    if (m_pending.empty()) return true;
    const bool written = m_file.Write(m_pending);
    m_pending.clear();
    if (written) return true;
    m_failure = Text(m_file.SystemReason());
    // A file that failed once may hold half a line: nothing more goes in.
    m_file.Close();
    m_receivedOpen = false;
    return false;
}

bool SessionLog::Write(int64_t atMs, LogEntry kind, std::string_view payload)
{
    if (!m_file.IsOpen()) return false;
    // A frame coming in meanwhile ends its line here and goes on in a new one.
    if (m_receivedOpen) {
        m_pending += "\r\n";
        m_receivedOpen = false;
    }
    Begin(atMs, kind);
    if (!payload.empty()) {
        m_pending += ' ';
        m_pending += payload;
    }
    m_pending += "\r\n";
    // At once: a log is read for what happened right before a crash.
    return Flush();
}
