#include "cli/radio_session.h"

#include "platform/encoding.h"
#include "radio/serial_rates.h"

#include <algorithm>

namespace
{

// The dialog's failure lines of each procedure (UTF-8, as in the source).
constexpr const char* kLinkFailures[] = {"检测波特率失败", "电台连接失败"};

std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

int AirBaudIndex(int airBaud)
{
    return airBaud == 19200 ? 1 : 0;
}

// The step a procedure is at, by the timer it waits for.
std::string StepWord(unsigned timer)
{
    static constexpr unsigned kProgramTimers[] = {28, 29, 30, 31, 32, 33, 34, 36, 37};
    if (timer == 2) return "scan";
    for (const SerialRate& r : kSerialRates)
        if (r.scanTimer == timer) return "scan " + std::string(r.text);
    if (timer >= 6 && timer <= 9) return "link";
    for (unsigned k = 0; k < std::size(kProgramTimers); ++k)
        if (kProgramTimers[k] == timer) return "program " + std::to_string(k) + "/8";
    if ((timer >= 17 && timer <= 27) || (timer >= 38 && timer <= 42)) return "switch";
    return "read";
}

bool FrequenciesDiffer(const RadioSettings& a, const RadioSettings& b)
{
    for (const SettingChange& c : Differences(a, b))
        if (c.field.rfind("frequencies_mhz/", 0) == 0) return true;
    return false;
}

} // namespace

RadioSession::RadioSession(EventLoop& loop, int port) : m_port(port), m_host(loop), m_dlg(m_host) {}

RadioSession::~RadioSession()
{
    // The port object's destructor still serves this host's deliveries; they
    // no longer reach the dialog.
    m_host.Stop();
}

void RadioSession::StartRead()
{
    m_host.Start(m_dlg);
    Connect();
    Read(m_before);
    ClosePort();
}

void RadioSession::StartApply(const RadioSettings& profile)
{
    m_profile = profile;
    m_host.Start(m_dlg);
    Connect();
    Read(m_before);
    Program();
    Read(m_after);
    Then([this] {
        std::string differs;
        for (const SettingChange& c : Differences(m_after, m_profile))
            differs += (differs.empty() ? "" : "; ") + c.field + " reads " + c.from + ", profile " + c.to;
        if (!differs.empty()) Fail("read-back differs from the profile: " + differs);
    });
    ClosePort();
}

void RadioSession::Poll()
{
    while (!m_finished && !m_host.ProcedureRunning()) {
        if (m_steps.empty()) {
            m_finished = true;
            m_stage = Failed() ? "failed" : "done";
            return;
        }
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        step();
    }
}

std::string RadioSession::Progress() const
{
    const unsigned timer = m_host.ProcedureStep();
    return timer != 0 ? StepWord(timer) : m_stage;
}

void RadioSession::Fail(const std::string& why)
{
    if (m_failure.empty()) m_failure = why;
    m_steps.clear();
    ClosePort();
}

void RadioSession::Click(int id)
{
    // As a user: a disabled or hidden control cannot be pressed.
    if (!m_host.IsWindowEnabled(id) || !m_host.IsWindowVisible(id)) {
        Fail("control " + std::to_string(id) + " is not available");
        return;
    }
    m_host.Click(id);
}

void RadioSession::Mark()
{
    m_logMark = m_host.LogLines().size();
    m_boxMark = m_host.Boxes().size();
}

std::string RadioSession::LoggedSince(std::initializer_list<const char*> texts) const
{
    std::string joined;
    const std::vector<Text>& log = m_host.LogLines();
    for (size_t i = m_logMark; i < log.size(); ++i) {
        const std::string line = OneLine(Cp936ToUtf8(log[i].bytes()));
        for (const char* t : texts) {
            if (line.find(t) == std::string::npos) continue;
            joined += (joined.empty() ? "" : "; ") + line;
            break;
        }
    }
    return joined;
}

// A box ends the job with its text; true when there was one.
bool RadioSession::BoxesSince()
{
    const std::vector<HeadlessHost::Box> boxes = m_host.Boxes();
    if (boxes.size() <= m_boxMark) return false;
    std::string texts;
    for (size_t i = m_boxMark; i < boxes.size(); ++i)
        texts += (texts.empty() ? "" : "; ") + OneLine(Cp936ToUtf8(boxes[i].text.bytes()));
    Fail(texts);
    return true;
}

void RadioSession::Connect()
{
    Then([this] {
        m_stage = "open";
        // Any COMn: the selector holds just that name, as the port list would show it.
        m_host.ResetContent(IDC_PORT);
        m_host.SetCurSel(IDC_PORT, m_host.AddString(IDC_PORT, Text(PortName())));
        m_host.SetCurSel(IDC_BAUD, 0);
        Mark();
        Click(IDC_OPEN_CLOSE);
    });
    Then([this] {
        if (BoxesSince()) return;
        // Link up is the read button enabled; a failed link leaves it off.
        if (m_host.IsWindowEnabled(IDC_READ)) return;
        std::string failed = LoggedSince({kLinkFailures[0], kLinkFailures[1]});
        Fail(failed.empty() ? "no link" : failed);
    });
}

void RadioSession::Read(RadioSettings& into)
{
    Then([this] {
        m_stage = "read";
        // Only what this read fills in counts.
        m_host.SetCurSel(IDC_CHANNEL, -1);
        m_host.SetCurSel(IDC_AIR_BAUD, -1);
        Mark();
        Click(IDC_READ);
    });
    Then([this, &into] {
        if (BoxesSince()) return;
        const std::string failed =
            LoggedSince({"电台连接失败", "读取通道失败", "读取通道错误", "读取频率失败", "超时错误"});
        if (!failed.empty()) return Fail(failed);
        const int channel = m_host.GetCurSel(IDC_CHANNEL);
        // A channel digit outside 1-8 is logged and selects nothing.
        if (channel < 0) return Fail(LoggedSince({"当前通道："}));
        into.serialBaud = m_dlg.m_nBaud;
        into.channel = channel + 1;
        for (int k = 0; k < 8; ++k)
            into.frequenciesMhz[static_cast<size_t>(k)] = AtoF(m_host.GetWindowText(IDC_FREQ1 + k));
        into.airBaud = m_host.GetCurSel(IDC_AIR_BAUD) == 1 ? 19200 : 9600;
    });
}

// One setting sent as the dialog sends it, when it differs from the radio's:
// put the value into the dialog, press the button, judge the logged outcome.
void RadioSession::SendSetting(std::function<bool()> wanted, std::function<void()> prepare, int button,
                               const char* failure)
{
    Then([this, wanted, prepare, button] {
        Mark();
        if (!wanted()) return;
        m_stage = "program";
        prepare();
        Click(button);
    });
    Then([this, failure] {
        if (BoxesSince()) return;
        const std::string failed = LoggedSince({failure});
        if (!failed.empty()) Fail(failed);
    });
}

// Only what differs is sent; the serial rate last, since every later request
// goes out at the new rate.
void RadioSession::Program()
{
    const RadioSettings& p = m_profile;
    SendSetting([this] { return FrequenciesDiffer(m_before, m_profile); },
                [this] {
                    for (int k = 0; k < 8; ++k)
                        m_host.SetWindowText(
                            IDC_FREQ1 + k, Text(FormatMhz(m_profile.frequenciesMhz[static_cast<size_t>(k)])));
                },
                IDC_SET, "通道频率设置失败");
    SendSetting([this] { return m_before.channel != m_profile.channel; },
                [this, &p] { m_host.SetCurSel(IDC_CHANNEL, p.channel - 1); }, IDC_SWITCH_CHANNEL,
                "通道切换失败");
    SendSetting([this] { return m_before.airBaud != m_profile.airBaud; },
                [this, &p] { m_host.SetCurSel(IDC_AIR_BAUD, AirBaudIndex(p.airBaud)); }, IDC_SWITCH_AIR_BAUD,
                "空中波特率切换失败");
    // The dialog reopens the port at the new rate once the radio has acknowledged it.
    SendSetting([this] { return m_before.serialBaud != m_profile.serialBaud; },
                [this, &p] { m_host.SetCurSel(IDC_RADIO_BAUD, SerialBaudIndex(p.serialBaud)); },
                IDC_SWITCH_RADIO_BAUD, "波特率切换失败");
}

void RadioSession::ClosePort()
{
    Then([this] {
        if (m_dlg.m_bPortOpen) m_host.Click(IDC_OPEN_CLOSE);
        m_host.Stop();
    });
}
