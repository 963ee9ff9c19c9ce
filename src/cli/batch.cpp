/*
 * Runs the jobs of several radios on one event loop and shows their progress on a single terminal
 * line. MakeSessions builds the sessions, and RunSessions polls them from the loop's finished test
 * until all have ended. ProgressLine words what is shown and fits it to the terminal's width.
 */
#include "cli/batch.h"

#include "platform/console.h"

#include <cstdio>
#include <map>
#include <string>

namespace
{

constexpr int kDefaultColumns = 80;

// Characters, not bytes: UTF-8 continuation bytes take no column.
size_t Columns(const std::string& text)
{
    size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// Cuts before the first character too many, never inside one: "aéb" cut to 2 columns keeps three
// bytes, "aé".
std::string CutToColumns(const std::string& text, size_t columns)
{
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && n++ == columns) return text.substr(0, i);
    }
    return text;
}

} // namespace

Sessions MakeSessions(EventLoop& loop, const std::vector<PortSpec>& ports, int knownRate)
{
    Sessions sessions;
    for (const PortSpec& port : ports) {
        sessions.push_back(std::make_unique<RadioSession>(loop, port));
        sessions.back()->SetKnownRate(knownRate);
    }
    return sessions;
}

std::string ProgressLine(const Sessions& sessions, int columns)
{
    const size_t room = static_cast<size_t>(columns > 1 ? columns - 1 : 1);
    std::string each;
    std::map<std::string, int> counts;
    for (const auto& s : sessions) {
        each += (each.empty() ? "" : "  ") + s->PortName() + " " + s->Progress();
        ++counts[s->Progress()];
    }
    if (Columns(each) <= room) return each;
    // Three radios, two at step x and one at y, give "3 radios: 2 x, 1 y". No sessions at all fit
    // above, so there is a comma to take off.
    std::string counted = std::to_string(sessions.size()) + " radios:";
    for (const auto& [step, n] : counts)
        counted += " " + std::to_string(n) + " " + step + ",";
    counted.pop_back();
    return CutToColumns(counted, room);
}

bool RunSessions(EventLoop& loop, Sessions& sessions, bool progress, const std::function<bool()>& stopRequested)
{
    std::string shown;
    bool interrupted = false;
    loop.RunUntil([&] {
        if (!interrupted && (StopRequests() > 0 || (stopRequested && stopRequested()))) {
            interrupted = true;
            // Sent once; the loop then goes on until the interrupted jobs have finished.
            for (auto& s : sessions)
                s->Interrupt();
        }
        bool all = true;
        for (auto& s : sessions) {
            // Polls every session in each pass, even after one that is unfinished.
            s->Poll();
            all = all && s->Finished();
        }
        if (progress) {
            const int columns = StandardErrorColumns();
            const std::string text = ProgressLine(sessions, columns > 0 ? columns : kDefaultColumns);
            // Written only on a change; the escape clears what a longer line left behind.
            if (text != shown) {
                // One line, rewritten in place, never wider than the terminal; cleared at the end.
                std::fprintf(stderr, "\r%s\x1b[K", text.c_str());
                std::fflush(stderr);
                shown = text;
            }
        }
        return all;
    });
    if (progress && !shown.empty()) {
        std::fputs("\r\x1b[K", stderr);
        std::fflush(stderr);
    }
    return interrupted;
}
