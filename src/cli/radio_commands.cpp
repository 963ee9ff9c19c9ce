// read, save, apply and diff: each a job per radio, run side by side.
#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/profile_file.h"
#include "cli/report.h"
#include "platform/console.h"

#include <cstdio>
#include <string>

namespace
{

void Out(const std::string& line)
{
    std::printf("%s\n", line.c_str());
}

void Err(const std::string& line)
{
    std::fprintf(stderr, "k360ctl: %s\n", line.c_str());
}

void ReportFailure(const RadioSession& s)
{
    Err(s.PortName() + ": " + s.Failure());
}

// The profile, read and checked before anything is sent.
bool LoadValidProfile(const std::string& file, RadioSettings& profile)
{
    std::string error = LoadProfile(file, profile);
    if (error.empty()) error = ValidateSettings(profile);
    if (error.empty()) return true;
    Err(file + ": " + error + "; nothing was sent");
    return false;
}

Sessions Run(EventLoop& loop, const std::vector<int>& ports, const RadioSettings* profile)
{
    Sessions sessions = MakeSessions(loop, ports);
    for (auto& s : sessions) {
        if (profile)
            s->StartApply(*profile);
        else
            s->StartRead();
    }
    RunSessions(loop, sessions, StandardErrorIsTerminal());
    return sessions;
}

// "apply: 3 radios, 2 ok, 1 failed"
std::string Summary(const char* command, size_t radios, const std::string& counts)
{
    return std::string(command) + ": " + std::to_string(radios) + (radios == 1 ? " radio, " : " radios, ") +
           counts;
}

} // namespace

int RunRead(const std::vector<int>& ports, bool json)
{
    EventLoop loop;
    Sessions sessions = Run(loop, ports, nullptr);
    if (!json) Out(SettingsTableHeader());
    int failed = 0;
    for (const auto& s : sessions) {
        if (s->Failed()) {
            ++failed;
            ReportFailure(*s);
            if (json) Out(FailureJson(s->PortName(), s->Failure()));
            continue;
        }
        Out(json ? SettingsJson(s->PortName(), s->Before()) : SettingsTableRow(s->PortName(), s->Before()));
    }
    if (sessions.size() > 1)
        Err(Summary("read", sessions.size(),
                    std::to_string(sessions.size() - failed) + " ok, " + std::to_string(failed) + " failed"));
    return failed == 0 ? kExitOk : kExitFailed;
}

int RunSave(int port, const std::string& file)
{
    EventLoop loop;
    Sessions sessions = Run(loop, {port}, nullptr);
    const RadioSession& s = *sessions.front();
    if (s.Failed()) {
        ReportFailure(s);
        return kExitFailed;
    }
    const std::string error = SaveProfile(file, s.Before());
    if (!error.empty()) {
        Err(error);
        return kExitFailed;
    }
    Out(ResultLine(s.PortName(), "saved", file));
    return kExitOk;
}

int RunApply(const std::string& file, const std::vector<int>& ports)
{
    RadioSettings profile;
    if (!LoadValidProfile(file, profile)) return kExitUsage;
    EventLoop loop;
    Sessions sessions = Run(loop, ports, &profile);
    size_t failed = 0;
    for (const auto& s : sessions) {
        if (s->Failed()) {
            ++failed;
            ReportFailure(*s);
            Out(ResultLine(s->PortName(), "failed", s->Failure()));
        } else {
            Out(ResultLine(s->PortName(), "ok", ChangesText(Differences(s->Before(), s->After()))));
        }
    }
    Out(Summary("apply", sessions.size(),
                std::to_string(sessions.size() - failed) + " ok, " + std::to_string(failed) + " failed"));
    return failed == 0 ? kExitOk : kExitFailed;
}

int RunDiff(const std::string& file, const std::vector<int>& ports)
{
    RadioSettings profile;
    if (!LoadValidProfile(file, profile)) return kExitUsage;
    EventLoop loop;
    Sessions sessions = Run(loop, ports, nullptr);
    size_t equal = 0, differs = 0, failed = 0;
    for (const auto& s : sessions) {
        if (s->Failed()) {
            ++failed;
            ReportFailure(*s);
            Out(ResultLine(s->PortName(), "failed", s->Failure()));
            continue;
        }
        const std::vector<SettingChange> changes = Differences(s->Before(), profile);
        if (changes.empty()) {
            ++equal;
            Out(ResultLine(s->PortName(), "equal", ""));
        } else {
            ++differs;
            Out(ResultLine(s->PortName(), "differs", DifferencesText(changes)));
        }
    }
    Out(Summary("diff", sessions.size(),
                std::to_string(equal) + " equal, " + std::to_string(differs) + " differ, " +
                    std::to_string(failed) + " failed"));
    return equal == sessions.size() ? kExitOk : kExitFailed;
}
