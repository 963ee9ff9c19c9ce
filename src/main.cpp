#include "app/command_line.h"
#include "app/config_app.h"
#include "qt/demo.h"
#include "qt/headless_run.h"
#include "qt/qt_host.h"

#include <cstdio>

int main(int argc, char** argv)
{
    const ProgramOptions options = ParseProgramOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (const std::optional<int> exitCode = AnswerWithoutWindow(options, ProgramUsage())) return *exitCode;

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
