#include "app/command_line.h"
#include "app/config_app.h"
#include "qt/demo.h"
#include "qt/headless_run.h"
#include "qt/qt_host.h"

#include <cstdio>

int main(int argc, char** argv)
{
    const ProgramOptions options = ParseProgramOptions(std::vector<std::string>(argv + 1, argv + argc));
    switch (options.action) {
    case ProgramOptions::Action::Help:
        std::fputs(ProgramUsage().c_str(), stdout);
        return 0;
    case ProgramOptions::Action::Version:
        std::printf("%s\n", ProgramVersion("k360").c_str());
        return 0;
    case ProgramOptions::Action::Error:
        std::fprintf(stderr, "%s\n", options.error.c_str());
        return 2;
    case ProgramOptions::Action::Run:
        break;
    }

    const bool headless = PrepareHeadlessRun();
    int qtArgc = 1; // the options are ours, none is Qt's
    QtHost host(qtArgc, argv);
    ForgetHeadlessScreenFile();
    bool saved = true; // a screenshot asked for and not saved fails the run
    if (!options.screenshot.empty()) {
        host.SetShownHook(
            [&saved, path = options.screenshot](QtHost& h) { saved = ScreenshotThenClose(h, path); });
    } else if (DemoRequested()) {
        host.SetShownHook([](QtHost& h) { StartDemo(h); });
    } else if (headless) {
        host.SetShownHook([&saved](QtHost& h) { saved = ScreenshotThenClose(h, HeadlessScreenshotPath()); });
    }
    CConfigApp app(host);
    const int result = app.InitInstance();
    return saved ? result : 1;
}
