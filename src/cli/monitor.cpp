#include "cli/monitor.h"

#include "cli/radio_settings.h"
#include "platform/encoding.h"
#include "platform/serial_line.h"
#include "terminal/hex_codec.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace
{

constexpr unsigned kLinkStartTimer = 2;
constexpr unsigned kInputRetryMs = 2;

// One line per frame: line breaks and other control bytes are shown escaped.
std::string Escaped(const std::string& utf8)
{
    std::string out;
    for (unsigned char c : utf8) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

} // namespace

Monitor::Monitor(HeadlessHost& host, CConfigDlg& dlg, const MonitorOptions& options, int64_t wallStartMs,
                 LineSink sink)
    : m_host(host), m_dlg(dlg), m_options(options), m_startMs(host.Loop().Now()), m_wallStartMs(wallStartMs),
      m_lastEndMs(m_startMs), m_sink(std::move(sink))
{
    m_host.SetFrameSink([this](const HeadlessHost::Frame& f) { OnFrame(f); });
}

Monitor::~Monitor()
{
    m_host.Loop().KillTimers(this);
    m_host.SetFrameSink(nullptr);
}

// Hex or text form, no line break added (each frame is a line here anyway);
// auto-clear stays on and keeps the view small.
void Monitor::SetUpView()
{
    m_host.SetCheck(IDC_TEXT_DISPLAY, m_options.hex ? 0 : 1);
    m_host.SetCheck(IDC_TEXT_SEND, m_options.sendHex ? 0 : 1);
    m_host.SetCheck(IDC_FRAME_BREAK, 0);
}

std::string Monitor::Open()
{
    SetUpView();
    // A device given by its path is opened by that path, whatever number the dialog sees.
    if (!m_options.port.path.empty())
        m_dlg.m_comPort.SetLineOpener([path = m_options.port.path](int) { return OpenSerialDevice(path); });
    m_host.ResetContent(IDC_PORT);
    m_host.SetCurSel(IDC_PORT, m_host.AddString(IDC_PORT, Text(m_options.port.number ? m_options.port.name : "COM0")));
    m_host.SetCurSel(IDC_BAUD, SerialBaudIndex(m_options.baud));
    const size_t boxes = m_host.Boxes().size();
    m_host.Click(IDC_OPEN_CLOSE);
    const std::vector<HeadlessHost::Box> now = m_host.Boxes();
    if (now.size() > boxes) return Cp936ToUtf8(now.back().text.bytes());
    // A terminal: the link establishment the open button starts sends probes.
    m_host.KillTimer(kLinkStartTimer);
    return {};
}

void Monitor::Send(const std::string& utf8Line)
{
    m_waiting.push_back(utf8Line);
    SendWaiting();
}

void Monitor::SendWaiting()
{
    const LineEvent* request = m_dlg.m_comPort.m_hWriteEvent.get();
    while (!m_waiting.empty() && !(request && request->IsSet())) {
        SendNow(m_waiting.front());
        m_waiting.pop_front();
    }
    if (m_waiting.empty()) return;
    m_host.Loop().SetTimer(this, 0, kInputRetryMs, [this] {
        m_host.Loop().KillTimer(this, 0);
        SendWaiting();
    });
}

void Monitor::SendNow(const std::string& utf8Line)
{
    const Text text(Utf8ToCp936(utf8Line));
    m_host.SetWindowText(IDC_SEND_BOX, text);
    m_host.Click(IDC_SEND);
    std::string sent = text.bytes();
    if (m_options.sendHex) {
        // What the send box sends of hex pairs.
        std::vector<uint8_t> bytes(sent.size() / 2 + 1);
        const int n = HexTextToBytes(text, bytes.data(), static_cast<int>(bytes.size()));
        sent.assign(bytes.begin(), bytes.begin() + n);
    }
    const int64_t now = m_host.Loop().Now();
    Emit(now, now, "TX",
         m_options.sendHex ? HexPairs(reinterpret_cast<const uint8_t*>(sent.data()), sent.size())
                       : Escaped(Cp936ToUtf8(sent)));
}

void Monitor::OnFrame(const HeadlessHost::Frame& frame)
{
    // The view got the frame as the dialog renders it: "%02X " pairs or the bytes.
    std::string data = frame.text.bytes();
    if (m_options.hex) {
        while (!data.empty() && data.back() == ' ')
            data.pop_back();
    } else {
        data = Escaped(Cp936ToUtf8(data));
    }
    Emit(frame.firstByte, frame.lastByte, "RX", data);
}

void Monitor::Emit(int64_t firstMs, int64_t lastMs, const char* direction, const std::string& data)
{
    std::string line;
    if (m_options.timestamps) line += FormatWallTime(m_wallStartMs + (firstMs - m_startMs)) + " ";
    const int64_t gap = firstMs > m_lastEndMs ? firstMs - m_lastEndMs : 0;
    line += "t+" + std::to_string(firstMs - m_startMs) + "ms gap " + std::to_string(gap) + "ms " + direction;
    if (!data.empty()) line += " " + data;
    if (lastMs > m_lastEndMs) m_lastEndMs = lastMs;
    m_sink(line);
}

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
