#include "cli/radio_session.h"

#include "platform/encoding.h"
#include "radio/procedure_steps.h"
#include "radio/serial_rates.h"
#include "platform/serial_line.h"

#include <algorithm>

namespace
{

// An exchange in flight is given its reply window, and a little more, to end.
constexpr int64_t kExchangeEndMs = 600;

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

RadioSession::RadioSession(EventLoop& loop, PortSpec port) : m_port(std::move(port)), m_host(loop), m_dlg(m_host)
{
    m_dlg.SetOutcomeObserver([this](const ProcedureOutcome& o) {
        m_outcomes.push_back(o);
        LearnFrom(o);
    });
}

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
    Read([this](const RadioSettings& s) {
        m_before = s;
        m_haveBefore = true;
    });
    ClosePort();
}

void RadioSession::StartApply(const RadioSettings& profile)
{
    m_profile = profile;
    m_host.Start(m_dlg);
    Connect();
    Read([this](const RadioSettings& s) {
        m_before = s;
        m_haveBefore = true;
        m_known = KnownSettings::From(s);
    });
    Program();
    ReadBack();
    ThenJudge([this] {
        if (Failed()) return;
        std::string differs;
        for (const SettingChange& c : Differences(m_after, m_profile))
            differs += (differs.empty() ? "" : "; ") + c.field + " reads " + c.from + ", profile " + c.to;
        if (!differs.empty()) Fail(error_code::kReadBackDiffers, "read-back differs from the profile: " + differs);
    });
    ClosePort();
}

std::vector<AppliedSetting> RadioSession::Applied() const
{
    if (!m_haveBefore) return {};
    return AppliedSettings(m_before, m_known, m_profile);
}

void RadioSession::Poll()
{
    if (m_finished) return;
    if (m_interrupted) {
        bool cut = false;
        if (m_host.ProcedureRunning()) {
            // Its reply window is still open: the radio's answer may yet come.
            if (m_host.ProcedureStep() == m_stepAtInterrupt && m_host.Loop().Now() < m_interruptDeadline) return;
            cut = true; // it has moved on to a new request, or overran
        }
        // What the procedure that ended did is still judged; nothing new starts.
        while (!cut && !m_steps.empty() && m_steps.front().judge) {
            JobStep step = std::move(m_steps.front());
            m_steps.pop_front();
            step.run();
        }
        if (!Failed()) Fail(error_code::kInterrupted, "interrupted");
        m_steps.clear();
        if (m_dlg.m_bPortOpen) m_host.Click(IDC_OPEN_CLOSE);
        m_host.Stop();
        EndJob();
        return;
    }
    while (!m_finished && !m_host.ProcedureRunning()) {
        if (m_steps.empty()) return EndJob();
        JobStep step = std::move(m_steps.front());
        m_steps.pop_front();
        step.run();
    }
}

void RadioSession::Interrupt()
{
    if (m_finished || m_interrupted) return;
    m_interrupted = true;
    m_stepAtInterrupt = m_host.ProcedureStep();
    m_interruptDeadline = m_host.Loop().Now() + kExchangeEndMs;
}

void RadioSession::EndJob()
{
    m_finished = true;
    m_stage = m_interrupted ? "interrupted" : Failed() ? "failed" : "done";
}

std::string RadioSession::Progress() const
{
    const unsigned timer = m_host.ProcedureStep();
    return timer != 0 ? StepWord(timer) : m_stage;
}

void RadioSession::Fail(const char* code, const std::string& why)
{
    if (!m_failure.empty()) return;
    m_failure = why.empty() ? code : why;
    m_errorCode = code;
}

void RadioSession::Abort(const char* code, const std::string& why)
{
    Fail(code, why);
    m_steps.clear();
    ClosePort();
}

void RadioSession::Click(int id)
{
    // As a user: a disabled or hidden control cannot be pressed.
    if (!m_host.IsWindowEnabled(id) || !m_host.IsWindowVisible(id)) {
        Abort(error_code::kStepFailed, "control " + std::to_string(id) + " is not available");
        return;
    }
    m_host.Click(id);
}

void RadioSession::Mark()
{
    m_logMark = m_host.LogLines().size();
    m_boxMark = m_host.Boxes().size();
    m_outcomeMark = m_outcomes.size();
}

const ProcedureOutcome* RadioSession::OutcomeSince(Procedure procedure) const
{
    for (size_t i = m_outcomes.size(); i > m_outcomeMark; --i)
        if (m_outcomes[i - 1].procedure == procedure) return &m_outcomes[i - 1];
    return nullptr;
}

// What the radio acknowledged is what it holds, also of a procedure cut short.
void RadioSession::LearnFrom(const ProcedureOutcome& o)
{
    if (!m_haveBefore) return;
    const RadioValues& v = o.values;
    switch (o.procedure) {
    case Procedure::Program: {
        // The frame of the channel after the last one judged was out; the later ones were not.
        int judged = 0;
        for (const StepOutcome& step : o.steps)
            if (step.step == Step::ProgramChannel) judged = std::max(judged, step.index);
        for (size_t k = 0; k < 8; ++k) {
            const int channel = static_cast<int>(k) + 1;
            if (v.programmedMhz[k])
                m_known.frequenciesMhz[k] = v.programmedMhz[k];
            else if (channel > judged + 1 && o.ending != Ending::Completed)
                m_known.frequenciesMhz[k] = m_before.frequenciesMhz[k];
        }
        if (v.frequenciesMhz)
            for (size_t k = 0; k < 8; ++k)
                m_known.frequenciesMhz[k] = (*v.frequenciesMhz)[k];
        break;
    }
    case Procedure::SwitchChannel:
        if (v.channel) m_known.channel = v.channel;
        break;
    case Procedure::SwitchAirBaud:
        if (v.airBaud) m_known.airBaud = v.airBaud;
        break;
    case Procedure::SwitchRadioBaud:
        if (v.serialBaud) m_known.serialBaud = v.serialBaud;
        break;
    default:
        break;
    }
}

std::string RadioSession::LoggedSince() const
{
    std::string joined;
    const std::vector<Text>& log = m_host.LogLines();
    for (size_t i = m_logMark; i < log.size(); ++i) {
        const std::string line = OneLine(Cp936ToUtf8(log[i].bytes()));
        if (!line.empty()) joined += (joined.empty() ? "" : "; ") + line;
    }
    return joined;
}

std::string RadioSession::BoxesSince() const
{
    const std::vector<HeadlessHost::Box> boxes = m_host.Boxes();
    std::string texts;
    for (size_t i = m_boxMark; i < boxes.size(); ++i)
        texts += (texts.empty() ? "" : "; ") + OneLine(Cp936ToUtf8(boxes[i].text.bytes()));
    return texts;
}

void RadioSession::Connect()
{
    auto busy = std::make_shared<bool>(false);
    Then([this, busy] {
        m_stage = "open";
        ChoosePort(m_host, m_dlg, m_port, m_knownRate ? SerialBaudIndex(m_knownRate) : 0);
        Mark();
        Click(IDC_OPEN_CLOSE);
        *busy = LastLineError().heldElsewhere;
        if (m_knownRate == 0 || !m_dlg.m_bPortOpen || !BoxesSince().empty()) return;
        // The rate is known: the link check follows the open at once, as it
        // follows a scan that found the radio.
        m_host.KillTimer(kLinkStartTimer);
        m_dlg.m_nRetries = kLinkRetryBudget;
        m_dlg.m_bRadioBusy = 1;
        m_dlg.m_strRx.Empty();
        m_host.SetTimer(kLinkCheckTimer, kLinkNextStepDelay);
    });
    ThenJudge([this, busy] {
        const std::string boxes = BoxesSince();
        if (!boxes.empty())
            return Abort(*busy ? error_code::kPortBusy : error_code::kPortUnavailable, boxes);
        const ProcedureOutcome* link = OutcomeSince(Procedure::Link);
        if (link && link->Succeeded()) return;
        const std::string logged = LoggedSince();
        if (!link || link->ending == Ending::PortFailed)
            return Abort(error_code::kPortUnavailable, logged.empty() ? "the port failed" : logged);
        // A radio whose rate no scan found, or that never sent a byte, does not answer at all.
        const StepOutcome* scan = link->Find(Step::RateScan);
        const bool answered = scan ? scan->verdict == Verdict::Ok : m_dlg.m_nRxBytes > 0;
        Abort(answered ? error_code::kLinkFailed : error_code::kNoAnswer, logged.empty() ? "no link" : logged);
    });
}

void RadioSession::Read(std::function<void(const RadioSettings&)> done)
{
    auto clicked = std::make_shared<bool>(false);
    Then([this, clicked] {
        *clicked = false;
        // A read-back after a failure needs the port still open and linked.
        if (!m_dlg.m_bPortOpen || !m_host.IsWindowEnabled(IDC_READ)) return;
        m_stage = "read";
        // Only what this read fills in counts.
        m_host.SetCurSel(IDC_CHANNEL, -1);
        m_host.SetCurSel(IDC_AIR_BAUD, -1);
        Mark();
        Click(IDC_READ);
        *clicked = true;
    });
    ThenJudge([this, clicked, done] {
        if (!*clicked) {
            if (!Failed()) Abort(error_code::kStepFailed, "the radio cannot be read");
            return;
        }
        const std::string boxes = BoxesSince();
        if (!boxes.empty()) return Abort(error_code::kDeviceGone, boxes);
        const ProcedureOutcome* read = OutcomeSince(Procedure::Read);
        const RadioValues* v = read && read->Succeeded() ? &read->values : nullptr;
        if (!v || !v->channel || !v->frequenciesMhz || !v->airBaud) {
            const std::string logged = LoggedSince();
            return Abort(error_code::kStepFailed, logged.empty() ? "the read failed" : logged);
        }
        RadioSettings s;
        s.serialBaud = m_dlg.m_nBaud;
        s.channel = *v->channel;
        s.frequenciesMhz = *v->frequenciesMhz;
        s.airBaud = *v->airBaud;
        done(s);
    });
}

// One setting sent as the dialog sends it, when it differs from the radio's:
// put the value into the dialog, press the button, judge the procedure's
// outcome. Once the request is out the setting is unknown until the radio
// acknowledges it (LearnFrom).
void RadioSession::SendSetting(std::function<bool()> wanted, std::function<void()> prepare,
                               std::function<void()> unknown, int button, Procedure procedure)
{
    auto sent = std::make_shared<bool>(false);
    Then([this, wanted, prepare, unknown, button, sent] {
        *sent = false;
        Mark();
        // After a failed step nothing more is programmed; the read-back tells what holds.
        if (Failed() || !wanted()) return;
        m_stage = "program";
        prepare();
        unknown();
        Click(button);
        *sent = true;
    });
    ThenJudge([this, procedure, sent] {
        if (!*sent) return;
        const std::string boxes = BoxesSince();
        if (!boxes.empty()) return Abort(error_code::kDeviceGone, boxes);
        const ProcedureOutcome* o = OutcomeSince(procedure);
        if (o && o->Succeeded()) return;
        const std::string logged = LoggedSince();
        Fail(error_code::kStepFailed, logged.empty() ? "no acknowledgement" : logged);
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
                [this] { m_known.frequenciesMhz = {}; }, IDC_SET, Procedure::Program);
    SendSetting([this] { return m_before.channel != m_profile.channel; },
                [this, &p] { m_host.SetCurSel(IDC_CHANNEL, p.channel - 1); },
                [this] { m_known.channel.reset(); }, IDC_SWITCH_CHANNEL, Procedure::SwitchChannel);
    SendSetting([this] { return m_before.airBaud != m_profile.airBaud; },
                [this, &p] { m_host.SetCurSel(IDC_AIR_BAUD, AirBaudIndex(p.airBaud)); },
                [this] { m_known.airBaud.reset(); }, IDC_SWITCH_AIR_BAUD, Procedure::SwitchAirBaud);
    // The dialog reopens the port at the new rate once the radio has acknowledged it.
    SendSetting([this] { return m_before.serialBaud != m_profile.serialBaud; },
                [this, &p] { m_host.SetCurSel(IDC_RADIO_BAUD, SerialBaudIndex(p.serialBaud)); },
                [this] { m_known.serialBaud.reset(); }, IDC_SWITCH_RADIO_BAUD, Procedure::SwitchRadioBaud);
}

// What the radio holds after programming, also after a failed step: only
// the radio can tell which of its settings are new.
void RadioSession::ReadBack()
{
    Read([this](const RadioSettings& s) {
        m_after = s;
        m_known = KnownSettings::From(s);
    });
}

void RadioSession::ClosePort()
{
    Then([this] {
        if (m_dlg.m_bPortOpen) m_host.Click(IDC_OPEN_CLOSE);
        m_host.Stop();
    });
}
