#include "app/config_app.h"
#include "qt/demo.h"
#include "qt/headless_run.h"
#include "qt/qt_host.h"

int main(int argc, char** argv)
{
    const bool headless = PrepareHeadlessRun();
    QtHost host(argc, argv);
    ForgetHeadlessScreenFile();
    if (DemoRequested()) {
        host.SetShownHook(StartDemo);
    } else if (headless) {
        host.SetShownHook([](QtHost& h) { ScreenshotThenClose(h, HeadlessScreenshotPath()); });
    }
    CConfigApp app(host);
    return app.InitInstance();
}
