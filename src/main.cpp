/*
 * Starts the dialog program in one of three ways: normally, as a demo with a simulated radio, or
 * to save a screenshot and close. Options that need no window are answered first, and a missing
 * display is refused before Qt starts. The hooks are set on the host before InitInstance runs the
 * app.
 */
#include "app/command_line.h"
#include "app/config_app.h"
#include "qt/demo.h"
#include "qt/demo_radio.h"
#include "qt/headless_run.h"
#include "qt/qt_host.h"
#include "qt/termination_signals.h"

#include <cstdio>
#include <optional>

int main(int argc, char** argv)
{
    const ProgramOptions options = ParseProgramOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (const std::optional<int> exitCode = AnswerWithoutWindow(options, ProgramUsage())) return *exitCode;
    // A screenshot request takes precedence over the demo and skips the display check.
    const bool demo = options.screenshot.empty() && DemoRequested();
    if (!demo && options.screenshot.empty() && !DisplayPresent()) return RefuseWithoutDisplay();

    PrepareHeadlessRun();
    int qtArgc = 1; // the options are ours, none is Qt's
    QtHost host(qtArgc, argv);
    CloseOnTerminationSignals(host);
    ForgetHeadlessScreenFile();
    // Declared outside the branch and before app, so the simulated radio is destroyed only after
    // app is.
    std::optional<DemoRadio> radio; // the demo's own, before the dialog reads its data folder
    bool saved = true;              // a screenshot asked for and not saved fails the run
    if (!options.screenshot.empty()) {
        host.SetShownHook(
            [&saved, path = options.screenshot](QtHost& h) { saved = ScreenshotThenClose(h, path); });
    } else if (demo) {
        std::string error;
        if (!radio.emplace().Start(error)) {
            std::fprintf(stderr, "k360: the demo talks only to a simulated radio of its own, and %s: nothing was opened\n",
                         error.c_str());
            return 1;
        }
        host.SetShownHook([](QtHost& h) { StartDemo(h); });
    }
    CConfigApp app(host);
    app.SetStartPort(options.port);
    const int result = app.InitInstance();
    // A demo that did not succeed fails the run whatever InitInstance returned.
    if (demo && !DemoSucceeded()) return 1;
    return saved ? result : 1;
}
