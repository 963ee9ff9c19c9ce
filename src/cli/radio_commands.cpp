// read, save, apply and diff: each a job per radio, run side by side. Every
// radio gets its line on standard output, failed and interrupted ones too,
// then the summary; a failure's text also goes to standard error.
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
    // Flushed line by line, so a pipe gets each result at once and the order against standard
    // error holds.
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void Err(const std::string& line)
{
    std::fprintf(stderr, "k360ctl: %s\n", line.c_str());
}

// What each line and the summary are made of.
struct Tally {
    // Count fills the first four; equal and differs are counted by RunDiff alone and stay 0 for
    // the other commands.
    size_t radios = 0, ok = 0, failed = 0, interrupted = 0, equal = 0, differs = 0;
};

const char* Word(const RadioSession& s)
{
    // The code is compared as a std::string, by its characters; two char pointers would compare
    // addresses. An interrupted session also counts as Failed, so that case is picked out here.
    return !s.Failed() ? "ok" : std::string(s.ErrorCode()) == error_code::kInterrupted ? "interrupted" : "failed";
}

// Goes by Word, so the tally and the printed word cannot disagree: each radio adds to exactly one
// of ok, failed and interrupted.
void Count(Tally& t, const RadioSession& s)
{
    ++t.radios;
    const std::string word = Word(s);
    if (word == "ok") ++t.ok;
    if (word == "failed") ++t.failed;
    if (word == "interrupted") ++t.interrupted;
}

// {"port", "ok", ... "error_code", "error"}
Json RadioJson(const RadioSession& s)
{
    Json o;
    o["port"] = s.PortName();
    o["ok"] = !s.Failed();
    return o;
}

void AddFailureJson(Json& o, const RadioSession& s)
{
    // A session that went well gets neither key, so their presence alone tells a failure.
    if (!s.Failed()) return;
    o["error_code"] = s.ErrorCode();
    o["error"] = s.Failure();
}

void ReportFailure(const RadioSession& s)
{
    if (s.Failed()) Err(s.PortName() + ": " + s.Failure());
}

// "apply: 3 radios, 2 ok, 1 failed", or its JSON object.
void Summary(const BatchOptions& options, const char* command, const Tally& t, bool diff = false)
{
    // The JSON object carries "interrupted" even at 0, while the text names it only when there
    // were some.
    if (options.json) {
        Json o;
        o["summary"] = command;
        o["radios"] = t.radios;
        if (diff) {
            o["equal"] = t.equal;
            o["differ"] = t.differs;
        } else {
            o["ok"] = t.ok;
        }
        o["failed"] = t.failed;
        o["interrupted"] = t.interrupted;
        Out(JsonLine(o));
        return;
    }
    std::string text = std::string(command) + ": " + std::to_string(t.radios) +
                       (t.radios == 1 ? " radio, " : " radios, ");
    text += diff ? std::to_string(t.equal) + " equal, " + std::to_string(t.differs) + " differ, "
                 : std::to_string(t.ok) + " ok, ";
    text += std::to_string(t.failed) + " failed";
    if (t.interrupted > 0) text += ", " + std::to_string(t.interrupted) + " interrupted";
    Out(text);
}

int ExitStatus(bool interrupted, const Tally& t)
{
    // The gravest outcome wins: with one radio failed and another differing the status is
    // kExitRadioFailed, since the comparison is not complete.
    if (interrupted) return kExitInterrupted;
    if (t.failed > 0) return kExitRadioFailed;
    if (t.differs > 0) return kExitDiffers;
    return kExitOk;
}

std::string FileName(const std::string& file)
{
    return file == kStandardStream ? "standard input" : file;
}

// The profile, read and checked before anything is sent. A frequency off the
// 25 kHz grid is compared as it is (diff); programmed brought down to the
// grid with --snap, as the dialog would, and said so; refused otherwise.
bool LoadValidProfile(const BatchOptions& options, const std::string& file, RadioSettings& profile, OffGrid offGrid)
{
    std::string error = LoadProfile(file, profile);
    // The notes are taken before SnapToGrid, which changes the very values they tell of.
    if (error.empty() && options.snap) {
        for (const std::string& note : OffGridFrequencies(profile))
            Err(FileName(file) + ": " + note + "; programmed as the dialog would, brought down to the grid");
        SnapToGrid(profile);
    }
    // Validated after the snap, so with --snap an off-grid frequency is already on the grid when
    // OffGrid::Refuse is applied.
    if (error.empty()) error = ValidateSettings(profile, offGrid);
    if (error.empty()) return true;
    Err(FileName(file) + ": " + error + "; nothing was sent");
    // The reason has gone to standard error; a JSON reader gets it on standard output too, as the
    // only object of the run.
    if (options.json) {
        Json o;
        o["file"] = file;
        o["ok"] = false;
        o["error_code"] = "profile_invalid";
        o["error"] = error;
        Out(JsonLine(o));
    }
    return false;
}

// Runs the jobs; true when a stop request interrupted them.
bool Run(EventLoop& loop, Sessions& sessions, const BatchOptions& options, const RadioSettings* profile)
{
    CatchStopRequests(kExitInterrupted);
    // Each job is started before RunSessions drives the loop, which is what lets the radios run
    // side by side. A null profile means reading only.
    for (auto& s : sessions) {
        if (profile)
            s->StartApply(*profile);
        else
            s->StartRead();
    }
    // Progress is shown only on a terminal, so a redirected standard error holds just messages.
    return RunSessions(loop, sessions, options.progress && StandardErrorIsTerminal());
}

} // namespace

int RunRead(const BatchOptions& options)
{
    EventLoop loop;
    Sessions sessions = MakeSessions(loop, options.ports, options.baud);
    const bool interrupted = Run(loop, sessions, options, nullptr);
    // Printed once the jobs are over, so header and rows come out together, in the order of the
    // sessions and not of their finishing.
    if (!options.json) Out(SettingsTableHeader());
    Tally t;
    for (const auto& s : sessions) {
        Count(t, *s);
        ReportFailure(*s);
        if (options.json) {
            Json o = RadioJson(*s);
            // Before() is taken only from a session that did not fail; a failed one gives its
            // error in place of settings.
            if (!s->Failed()) AddSettingsJson(o, s->Before());
            AddFailureJson(o, *s);
            Out(JsonLine(o));
        } else {
            Out(s->Failed() ? ResultLine(s->PortName(), Word(*s), s->Failure())
                            : SettingsTableRow(s->PortName(), s->Before()));
        }
    }
    // A table of one radio needs no summary; JSON always ends with one.
    if (sessions.size() > 1 || interrupted || options.json) Summary(options, "read", t);
    return ExitStatus(interrupted, t);
}

int RunSave(const BatchOptions& options, const std::string& file)
{
    EventLoop loop;
    Sessions sessions = MakeSessions(loop, options.ports, options.baud);
    const bool interrupted = Run(loop, sessions, options, nullptr);
    // Only the first session is saved and reported, so the caller must give a port, and further
    // ones would be read for nothing.
    RadioSession& s = *sessions.front();
    std::string error;
    if (!s.Failed()) {
        // What the radio holds is saved as it is; apply would refuse it without --snap.
        for (const std::string& note : OffGridFrequencies(s.Before()))
            Err(s.PortName() + ": " + note + "; saved as the radio holds it (apply needs --snap for it)");
        error = SaveProfile(file, s.Before());
        if (!error.empty()) error = FileName(file) + ": " + error;
    }
    Tally t;
    Count(t, s);
    ReportFailure(s);
    if (!error.empty()) {
        Err(error);
        // The radio was already counted as ok, so both counts may be 1. Only ExitStatus reads this
        // tally, and it looks at failed.
        ++t.failed;
    }
    if (file == kStandardStream && !s.Failed() && error.empty()) {
        // Standard output holds the profile alone.
    } else if (options.json) {
        Json o = RadioJson(s);
        // Replaces what RadioJson set: a radio read well but not written to the file is not ok.
        // The two error sources cannot meet, as a save is tried only when the session did not
        // fail.
        o["ok"] = !s.Failed() && error.empty();
        o["file"] = file;
        AddFailureJson(o, s);
        if (!error.empty()) {
            o["error_code"] = "file_unwritable";
            o["error"] = error;
        }
        Out(JsonLine(o));
    } else {
        Out(s.Failed()         ? ResultLine(s.PortName(), Word(s), s.Failure())
            : !error.empty() ? ResultLine(s.PortName(), "failed", error)
                             : ResultLine(s.PortName(), "saved", file));
    }
    return ExitStatus(interrupted, t);
}

int RunApply(const BatchOptions& options, const std::string& file)
{
    RadioSettings profile;
    // Checked before any session exists, so a bad profile reaches no radio, not even for some of
    // the ports.
    if (!LoadValidProfile(options, file, profile, OffGrid::Refuse)) return kExitUsage;
    EventLoop loop;
    Sessions sessions = MakeSessions(loop, options.ports, options.baud);
    const bool interrupted = Run(loop, sessions, options, &profile);
    Tally t;
    for (const auto& s : sessions) {
        Count(t, *s);
        ReportFailure(*s);
        const std::vector<AppliedSetting> applied = s->Applied();
        if (options.json) {
            Json o = RadioJson(*s);
            o["result"] = Word(*s);
            o["settings"] = AppliedJson(applied);
            AddFailureJson(o, *s);
            Out(JsonLine(o));
            continue;
        }
        const std::string changes = AppliedText(applied);
        if (!s->Failed())
            Out(ResultLine(s->PortName(), "ok", changes));
        else if (!s->HaveBefore())
            Out(ResultLine(s->PortName(), Word(*s), s->Failure() + "; nothing was sent"));
        else
            Out(ResultLine(s->PortName(), Word(*s), s->Failure() + "; " + changes));
    }
    Summary(options, "apply", t);
    return ExitStatus(interrupted, t);
}

int RunDiff(const BatchOptions& options, const std::string& file)
{
    RadioSettings profile;
    // Off-grid frequencies are allowed because diff programs nothing: Run below gets no profile
    // and only reads.
    if (!LoadValidProfile(options, file, profile, OffGrid::Allow)) return kExitUsage;
    EventLoop loop;
    Sessions sessions = MakeSessions(loop, options.ports, options.baud);
    const bool interrupted = Run(loop, sessions, options, nullptr);
    Tally t;
    for (const auto& s : sessions) {
        Count(t, *s);
        ReportFailure(*s);
        // A failed session has an empty list as well, so Failed is asked before changes.empty();
        // otherwise a silent radio would be called equal.
        const std::vector<SettingChange> changes =
            s->Failed() ? std::vector<SettingChange>{} : Differences(s->Before(), profile);
        const char* word = s->Failed() ? Word(*s) : changes.empty() ? "equal" : "differs";
        // The conditional yields the counter itself, and one of the two goes up. For three radios,
        // one matching, one on another channel and one failed, the summary reads "diff: 3 radios,
        // 1 equal, 1 differ, 1 failed".
        if (!s->Failed()) ++(changes.empty() ? t.equal : t.differs);
        if (options.json) {
            Json o = RadioJson(*s);
            o["result"] = word;
            // Left out for a failed radio, so an empty list always means that the settings were
            // compared and match.
            if (!s->Failed()) o["differences"] = DifferencesJson(changes);
            AddFailureJson(o, *s);
            Out(JsonLine(o));
            continue;
        }
        Out(ResultLine(s->PortName(), word, s->Failed() ? s->Failure() : DifferencesText(changes)));
    }
    Summary(options, "diff", t, true);
    return ExitStatus(interrupted, t);
}
