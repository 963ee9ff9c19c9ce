/*
 * Turns the program's arguments into a ProgramOptions and settles the runs that need no window.
 * ParseProgramOptions goes from left to right and stops at the first argument it cannot take.
 * AnswerWithoutWindow then acts on the resulting action: it prints and gives an exit code, or
 * gives none when the dialog is to run.
 */
#include "app/command_line.h"

#include <cstdio>

#ifndef K360_VERSION
// Used when the build defines no version; a build that does must give a string, since
// ProgramVersion appends it to one.
#define K360_VERSION "0"
#endif

ProgramOptions ParseProgramOptions(const std::vector<std::string>& args)
{
    ProgramOptions out;
    // Marks the shared result as an error and returns a copy, so each caller can leave the parser
    // in one statement. The error replaces an action set earlier: "--help --bogus" ends as Error,
    // not Help.
    auto fail = [&out](const std::string& what) {
        out.action = ProgramOptions::Action::Error;
        out.error = "k360: " + what + "\nTry 'k360 --help' for the options.";
        return out;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help") {
            out.action = ProgramOptions::Action::Help;
        } else if (a == "--version") {
            // Help wins in either order: "--help --version" stays Help here, and "--version
            // --help" is overwritten by the branch above.
            if (out.action != ProgramOptions::Action::Help) out.action = ProgramOptions::Action::Version;
        } else if (a == "--screenshot") {
            // The next argument is taken as the file name whatever it starts with, so
            // "--screenshot -x" saves to "-x"; only a missing or empty one is refused.
            if (i + 1 >= args.size() || args[i + 1].empty()) return fail("--screenshot needs a file name");
            // Steps over the file name, which would otherwise be read as the port on the next
            // round.
            out.screenshot = args[++i];
        } else if (a.rfind("-", 0) == 0) {
            // Tested before the port, so anything left that begins with a dash, a lone "-"
            // included, is never taken for a device path.
            return fail("unknown option " + a);
        } else if (out.port.empty() && !a.empty()) {
            out.port = a;
        } else {
            // Reached by a second port and also by an empty argument, which the branch above does
            // not accept as a port.
            return fail("unexpected argument " + a + " (the program opens one port)");
        }
    }
    return out;
}

std::string ProgramUsage()
{
    return "usage: k360 [options] [PORT]\n"
           "K360 Config: a serial terminal and the configuration panel of a UHF data-radio\n"
           "modem on a serial port (Chinese interface). Pick a port COMn and a baud rate, open\n"
           "it, watch and send bytes; the program finds the radio's baud rate, reads its\n"
           "channel, frequencies and air baud rate, and programs them.\n"
           "\n"
           "PORT (COM3, or a device path such as /dev/ttyUSB0) is opened once the window\n"
           "is up, as the open button does.\n"
           "\n"
           "Options:\n"
           "  --screenshot FILE  save the dialog as a PNG picture once it is shown, then close\n"
           "  --version          print the version and exit\n"
           "  -h, --help         print this text and exit\n"
           "Qt's own options (-platform, -style, ...) are not taken: use its environment\n"
           "variables (QT_QPA_PLATFORM, QT_STYLE_OVERRIDE, ...).\n"
           "\n"
           "Environment:\n"
           "  DISPLAY, WAYLAND_DISPLAY  the dialog needs one of them; with neither set only\n"
           "                     --screenshot and the demo run (offscreen), anything else\n"
           "                     says so and exits with status 2\n"
           "  K360_SCREEN=WxH    the virtual screen of a run without a display (default\n"
           "                     1920x1080)\n"
           "  K360_DEMO=1        the demo: the program starts a simulated radio of its own\n"
           "                     (k360sim, beside the program) on a private ports and data\n"
           "                     folder, opens it as COM1, links, reads and programs it\n"
           "                     through the dialog, saves k360-demo-*.png in the current\n"
           "                     folder, prints the receive view and exits; no other port\n"
           "                     is opened and your own files are not touched\n"
           "  XDG_CONFIG_HOME    the data folder is $XDG_CONFIG_HOME/k360/ (default\n"
           "                     ~/.config/k360/): the send box (digitalserial.txt), the\n"
           "                     eight frequencies (frequency.txt) and the settings the\n"
           "                     window had when it closed (settings.ini)\n"
           "                     the ports folder is $XDG_CONFIG_HOME/k360/ports/: symbolic\n"
           "                     links named COMn to serial devices, e.g.\n"
           "                     ln -s /dev/ttyUSB0 ~/.config/k360/ports/COM3\n"
           "\n"
           "Ports without a link: the machine's serial devices, ttyS<k> as COM<k+1>, USB\n"
           "and ACM adapters on the lowest free numbers. Access to a device needs the\n"
           "group that owns it (on Debian: dialout).\n";
}

std::string ProgramVersion(const char* program)
{
    return std::string(program) + " " + K360_VERSION;
}

// Expects the parser's result unchanged. Help and version go to stdout with status 0, a wrong
// command line to stderr with status 2.
std::optional<int> AnswerWithoutWindow(const ProgramOptions& options, const std::string& usage)
{
    switch (options.action) {
    case ProgramOptions::Action::Help:
        // The usage text ends in its own line break, so none is added, unlike for the version and
        // the error.
        std::fputs(usage.c_str(), stdout);
        return 0;
    case ProgramOptions::Action::Version:
        std::printf("%s\n", ProgramVersion("k360").c_str());
        return 0;
    case ProgramOptions::Action::Error:
        std::fprintf(stderr, "%s\n", options.error.c_str());
        return 2;
    case ProgramOptions::Action::Run:
        // Only Run gets past the switch, to the empty result that tells the caller to open the
        // dialog.
        break;
    }
    return std::nullopt;
}
