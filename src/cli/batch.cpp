#include "cli/batch.h"

#include <cstdio>
#include <string>

namespace
{

std::string ProgressText(const Sessions& sessions)
{
    std::string text;
    for (const auto& s : sessions)
        text += (text.empty() ? "" : "  ") + s->PortName() + " " + s->Progress();
    return text;
}

} // namespace

Sessions MakeSessions(EventLoop& loop, const std::vector<int>& ports)
{
    Sessions sessions;
    for (int port : ports)
        sessions.push_back(std::make_unique<RadioSession>(loop, port));
    return sessions;
}

void RunSessions(EventLoop& loop, Sessions& sessions, bool progress)
{
    std::string shown;
    loop.RunUntil([&] {
        bool all = true;
        for (auto& s : sessions) {
            s->Poll();
            all = all && s->Finished();
        }
        if (progress) {
            const std::string text = ProgressText(sessions);
            if (text != shown) {
                // One line, rewritten in place; cleared at the end.
                std::fprintf(stderr, "\r%s\x1b[K", text.c_str());
                std::fflush(stderr);
                shown = text;
            }
        }
        return all;
    });
    if (progress) {
        std::fputs("\r\x1b[K", stderr);
        std::fflush(stderr);
    }
}
