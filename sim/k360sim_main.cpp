// k360sim: a simulated radio on a pseudo-terminal (or a serial device),
// optionally linked as COMn in the program's ports folder.
#include "platform/data_folder.h"
#include "port_link.h"
#include "radio_model.h"
#include "sim_line.h"
#include "sim_loop.h"
#include "sim_options.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Carries a stop signal into the main loops: the handler writes to end 1, and RunPair and
// RunSimulator are handed end 0.
int g_stopPipe[2] = {-1, -1};

// Does no more than write, one of the few calls POSIX permits in a signal handler; stdio or memory
// calls here could deadlock on a lock the interrupted code holds.
void OnStopSignal(int)
{
    const char c = 1;
    // The result is ignored because a write fails for lack of room only when earlier bytes already
    // wait in the pipe.
    [[maybe_unused]] ssize_t n = write(g_stopPipe[1], &c, 1);
}

bool InstallStopSignals()
{
    // The pipe has to exist before the handlers do, or an early signal would write to descriptor
    // -1. O_NONBLOCK keeps the handler from hanging on a full pipe.
    if (pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction sa {
    };
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        if (sigaction(sig, &sa, nullptr) != 0) return false;
    // Writing to a pipe whose reader has gone now fails with EPIPE instead of ending the process,
    // so the link removal after the loop can still run.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

// A pseudo-terminal linked as COM<number>; nullptr with the reason told.
std::unique_ptr<SimLine> LinkedPty(int number, const std::string& folder)
{
    std::string error;
    std::unique_ptr<SimLine> line = SimLine::CreatePty(error);
    // A line that cannot be linked is dropped too, so the caller gets a linked line or nothing.
    if (line && !CreatePortLink(folder, number, line->Name(), error)) line.reset();
    if (!line) std::fprintf(stderr, "k360sim: %s\n", error.c_str());
    return line;
}

int RunPairOf(const SimOptions& options)
{
    const std::string folder = PortsFolder();
    std::unique_ptr<SimLine> lineA = LinkedPty(options.pairA, folder);
    if (!lineA) return 1;
    std::unique_ptr<SimLine> lineB = LinkedPty(options.pairB, folder);
    if (!lineB) {
        // lineA is released by its unique_ptr, but the link is an entry in the folder and would
        // outlive the process.
        RemovePortLink(folder, options.pairA, lineA->Name());
        return 1;
    }
    // The first two lines on stdout are the links of radio A and B, for scripts.
    const std::string linkA = PortLinkPath(folder, options.pairA), linkB = PortLinkPath(folder, options.pairB);
    std::printf("%s\n%s\n", linkA.c_str(), linkB.c_str());
    std::printf("linked as %s and %s\n", linkA.c_str(), linkB.c_str());
    // Stdout is fully buffered when piped, so without the flush a script waiting for the links
    // could see nothing until exit.
    std::fflush(stdout);
    std::fprintf(stderr, "k360sim: a pair of radios, A on COM%d, B on COM%d, the air between them\n",
                 options.pairA, options.pairB);

    RadioModel radioA(options.state, options.faults);
    RadioModel radioB(options.stateB, options.faults);
    Air air(options.air);
    // The quiet option takes away only the first of the two streams; the second stays on stderr.
    const int rc = RunPair(*lineA, radioA, *lineB, radioB, air, g_stopPipe[0], options.quiet ? nullptr : stderr,
                           stderr);
    RemovePortLink(folder, options.pairA, lineA->Name());
    RemovePortLink(folder, options.pairB, lineB->Name());
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    SimOptions options;
    std::string error;
    if (!ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "k360sim: %s\nTry 'k360sim --help' for the options.\n", error.c_str());
        // Status 2 means bad options, 1 a failure in setting up.
        return 2;
    }
    if (options.help) {
        std::fputs(SimUsage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("k360sim %s\n", K360_VERSION);
        return 0;
    }
    // Comes before any link is made, since the default action of these signals would end the
    // process and leave the link behind.
    if (!InstallStopSignals()) {
        std::perror("k360sim: signals");
        return 1;
    }

    // A nonzero pairA selects the pair, and the device and link options are then not looked at.
    if (options.pairA != 0) return RunPairOf(options);

    // An empty device asks for a new pseudo-terminal; a named one is opened at the radio's
    // starting serial baud rate.
    std::unique_ptr<SimLine> line =
        options.device.empty() ? SimLine::CreatePty(error)
                               : SimLine::OpenDevice(options.device, options.state.serialBaud, error);
    if (!line) {
        std::fprintf(stderr, "k360sim: %s\n", error.c_str());
        return 1;
    }

    std::string folder;
    // Link number 0 means no link; folder then stays empty, which is why later uses of it repeat
    // this test.
    if (options.link != 0) {
        folder = PortsFolder();
        if (!CreatePortLink(folder, options.link, line->Name(), error)) {
            std::fprintf(stderr, "k360sim: %s\n", error.c_str());
            return 1;
        }
    }
    // The first line on stdout is what to open, for scripts: the link, or
    // the line's own name (never a pseudo-terminal's number).
    const std::string opened = options.link != 0 ? PortLinkPath(folder, options.link) : line->Name();
    std::printf("%s\n", opened.c_str());
    if (options.link != 0) std::printf("linked as %s\n", opened.c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "k360sim: radio at %d baud, channel %d, on %s\n", options.state.serialBaud,
                 options.state.channel, opened.c_str());

    RadioModel radio(options.state, options.faults);
    const int rc = RunSimulator(*line, radio, g_stopPipe[0], options.quiet ? nullptr : stderr);

    if (options.link != 0) RemovePortLink(folder, options.link, line->Name());
    return rc;
}
