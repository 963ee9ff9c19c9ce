/*
 * Drives the dialog as a line-based terminal on one port. Received pieces arrive through the
 * host's frame sink; bytes to send pass through the m_waiting queue into the dialog's send box and
 * button. Both directions end in Emit, which hands one formatted line to the line sink and shares
 * m_lastEndMs, so a gap counts from the last traffic either way. Open sets up the view and the
 * port and has to succeed before anything is sent. Times are loop-clock milliseconds, turned into
 * wall time from the two start values.
 */
#include "cli/monitor.h"

#include "cli/radio_settings.h"
#include "cli/report.h"
#include "platform/encoding.h"
#include "platform/hex_codec.h"
#include "radio/procedure_steps.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{

constexpr unsigned kInputRetryMs = 2;
// A write request takes this much at most; longer runs go out one after another.
constexpr size_t kSendChunk = 1024;

std::string ByteEscape(unsigned char c)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    return hex;
}

} // namespace

Monitor::Monitor(HeadlessHost& host, CConfigDlg& dlg, const MonitorOptions& options, int64_t wallStartMs,
                 LineSink sink)
    : m_host(host), m_dlg(dlg), m_options(options), m_startMs(host.Loop().Now()), m_wallStartMs(wallStartMs),
      m_lastEndMs(m_startMs), m_sink(std::move(sink))
{
    m_host.SetFrameSink([this](const HeadlessHost::Piece& p) { OnPiece(p); });
}

// The frame sink and the retry timer both hold `this`, while the host and its loop live on; either
// could otherwise call into a destroyed monitor.
Monitor::~Monitor()
{
    m_host.Loop().KillTimers(this);
    m_host.SetFrameSink(nullptr);
}

// Hex or text form, no line break added (each frame is a line here anyway);
// auto-clear stays on and keeps the view small. Lines go out as hex pairs of
// the bytes meant, so what is sent is exactly what the line shows.
void Monitor::SetUpView()
{
    m_host.SetCheck(IDC_TEXT_DISPLAY, m_options.hex ? 0 : 1);
    m_host.SetCheck(IDC_TEXT_SEND, 0);
    m_host.SetCheck(IDC_FRAME_BREAK, 0);
}

std::string Monitor::Open()
{
    SetUpView();
    ChoosePort(m_host, m_dlg, m_options.port, SerialBaudIndex(m_options.baud));
    // The dialog reports a failed open only by a message box, which the host records. A count that
    // grew over the click therefore means failure, and the newest box gives the reason.
    const size_t boxes = m_host.Boxes().size();
    m_host.Click(IDC_OPEN_CLOSE);
    const std::vector<HeadlessHost::Box> now = m_host.Boxes();
    if (now.size() > boxes) return Cp936ToUtf8(now.back().text.bytes());
    // A terminal: the link establishment the open button starts sends probes.
    m_host.KillTimer(kLinkStartTimer);
    return {};
}

// Spaces are dropped before the digits are paired, so "5 5AA" gives 55 AA, while "55A" is refused
// for its odd count. `bytes` is changed only on success. Blank text succeeds with no bytes, which
// SendLine then refuses.
bool Monitor::ParseHexPairs(const std::string& text, std::string& bytes)
{
    std::string digits;
    for (unsigned char c : text) {
        if (std::isspace(c)) continue;
        if (!std::isxdigit(c)) return false;
        digits += static_cast<char>(c);
    }
    if (digits.size() % 2 != 0) return false;
    bytes.clear();
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return true;
}

bool Monitor::SendLine(const std::string& utf8Line, std::string& why)
{
    std::string bytes;
    if (m_options.sendHex) {
        if (!ParseHexPairs(utf8Line, bytes)) {
            why = "\"" + utf8Line + "\" is not hex pairs such as 55 AA 03; nothing was sent";
            return false;
        }
    } else {
        // The line ending is added before the test for emptiness: an empty line with "\r\n" sends
        // two bytes, and only with no ending is it refused. In hex mode no ending is added.
        bytes = Utf8ToCp936(utf8Line) + m_options.eol;
    }
    if (bytes.empty()) {
        why = "an empty line; nothing was sent";
        return false;
    }
    SendBytes(bytes);
    return true;
}

// 2500 bytes are queued as 1024, 1024 and 452. They join the end of the queue, so they cannot
// overtake chunks still waiting from an earlier line.
void Monitor::SendBytes(const std::string& bytes)
{
    for (size_t at = 0; at < bytes.size(); at += kSendChunk)
        m_waiting.push_back(bytes.substr(at, kSendChunk));
    SendWaiting();
}

void Monitor::SendWaiting()
{
    const LineEvent* request = m_dlg.m_comPort.m_hWriteEvent.get();
    // The write event is looked at anew before each chunk, since the click in SendNow may set it;
    // while it is set nothing more is handed over. The chunk is popped after SendNow, which holds
    // a reference to it.
    while (!m_waiting.empty() && !(request && request->IsSet())) {
        SendNow(m_waiting.front());
        m_waiting.pop_front();
    }
    if (m_waiting.empty()) return;
    // The wait is a timer, not a loop here, so the event loop goes on receiving. The callback
    // kills the timer first, so each arming gives one retry, and SendWaiting arms it again only
    // while chunks are left.
    m_host.Loop().SetTimer(this, 0, kInputRetryMs, [this] {
        m_host.Loop().KillTimer(this, 0);
        SendWaiting();
    });
}

void Monitor::SendNow(const std::string& bytes)
{
    // What has come so far goes first: it arrived before this is sent.
    m_host.TakeRunningPiece();
    // SetUpView left the send box in hex mode, so the pairs carry any byte value, zero and control
    // bytes included.
    const std::string pairs = HexPairs(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    m_host.SetWindowText(IDC_SEND_BOX, Text(pairs));
    m_host.Click(IDC_SEND);
    const int64_t now = m_host.Loop().Now();
    Emit(now, now, true, bytes, false);
}

void Monitor::OnPiece(const HeadlessHost::Piece& piece)
{
    Emit(piece.firstByte, piece.lastByte, false, piece.bytes, piece.continued);
}

// Gives printable text from which escaped bytes can still be told: 41 0D 01 becomes A\r\x01. A
// backslash is doubled so that a received one is not taken for the start of an escape.
std::string Monitor::ShownText(const std::string& bytes)
{
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\\')
            out += "\\\\";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7F)
            out += ByteEscape(c);
        else if (c < 0x80)
            out += static_cast<char>(c);
        else {
            // A character of two bytes, when the code page has one there.
            const std::string pair = i + 1 < bytes.size() && IsCp936LeadByte(c) ? bytes.substr(i, 2) : "";
            const std::string utf8 = pair.empty() ? "" : Cp936ToUtf8(pair);
            // The pair must convert back to the same two bytes, so a replacement character or an
            // inexact mapping never hides what came. Otherwise only the first byte is escaped and
            // the second is examined on its own.
            if (!utf8.empty() && utf8 != "\xEF\xBF\xBD" && Utf8ToCp936(utf8) == pair) {
                out += utf8;
                ++i;
            } else {
                out += ByteEscape(c);
            }
        }
    }
    return out;
}

void Monitor::Emit(int64_t firstMs, int64_t lastMs, bool tx, const std::string& bytes, bool continued)
{
    // With the last traffic ending at 100, a piece from 130 to 150 has gap 30 and moves the end to
    // 150. One that starts before that end gets 0, and the end never moves back.
    const int64_t gap = firstMs > m_lastEndMs ? firstMs - m_lastEndMs : 0;
    if (lastMs > m_lastEndMs) m_lastEndMs = lastMs;
    const std::string hex = HexPairs(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (m_options.json) {
        Json o;
        o["t"] = FormatWallTime(m_wallStartMs + (firstMs - m_startMs));
        o["dir"] = tx ? "tx" : "rx";
        o["gap_ms"] = gap;
        o["hex"] = hex;
        o["text"] = ShownText(bytes);
        o["continued"] = continued;
        m_sink(JsonLine(o));
        return;
    }
    std::string line;
    if (m_options.timestamps) line += FormatWallTime(m_wallStartMs + (firstMs - m_startMs)) + " ";
    line += "t+" + std::to_string(firstMs - m_startMs) + "ms gap " + std::to_string(gap) + "ms ";
    line += tx ? "TX" : continued ? "RX+" : "RX";
    // Each direction has its own form: sent data follows --send-hex and received data --hex. The
    // JSON form above carries both forms, so neither option matters there.
    const std::string data = tx ? (m_options.sendHex ? hex : ShownText(bytes)) : m_options.hex ? hex : ShownText(bytes);
    if (!data.empty()) line += " " + data;
    m_sink(line);
}

// Milliseconds since 1970 in UTC, split into a day and the time within it: 90061001 gives
// 1970-01-02T01:01:01.001Z. Rounding down with floor keeps the time of day non-negative for values
// before 1970 too.
std::string Monitor::FormatWallTime(int64_t ms)
{
    using namespace std::chrono;
    const sys_time<milliseconds> t{milliseconds(ms)};
    const sys_days day = floor<days>(t);
    const year_month_day date{day};
    const hh_mm_ss<milliseconds> time{t - day};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return text;
}
