#include "qt/headless_run.h"

#include "qt/qt_host.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <cstdio>

bool PrepareHeadlessRun()
{
    if (qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) return false;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}

std::string HeadlessScreenshotPath()
{
    return QCoreApplication::applicationDirPath().toStdString() + "/k360-dialog.png";
}

void ScreenshotThenClose(QtHost& host, const std::string& path)
{
    if (host.SaveScreenshot(path))
        std::printf("screenshot: %s\n", path.c_str());
    else
        std::fprintf(stderr, "could not save the screenshot to %s\n", path.c_str());
    std::fflush(stdout);
    host.CloseWindow();
}
