/*
 * Sets Qt up to render without a display and saves the dialog's picture. PrepareHeadlessRun
 * chooses the platform through the environment, so it must run before the application object
 * exists; the screen file it names stays in g_screenFile until ForgetHeadlessScreenFile deletes
 * it.
 */
#include "qt/headless_run.h"

#include "qt/qt_host.h"
#include "qt/virtual_screens.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace
{

std::string g_screenFile;

ScreenSize HeadlessScreenSize()
{
    ScreenSize size{1920, 1080};
    const QByteArray wanted = qgetenv("K360_SCREEN");
    if (!wanted.isEmpty() && !ParseScreenSize(wanted.toStdString(), size))
        std::fprintf(stderr, "k360: K360_SCREEN takes WIDTHxHEIGHT, e.g. 1366x768; using %dx%d\n", size.width,
                     size.height);
    return size;
}

} // namespace

bool DisplayPresent()
{
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

int RefuseWithoutDisplay()
{
    std::fputs("k360: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set), and the dialog\n"
               "needs one. To save a picture of the dialog without a display:\n"
               "  k360 --screenshot FILE.png\n",
               stderr);
    return 2;
}

bool PrepareHeadlessRun()
{
    // With a display present the environment is left alone and g_screenFile stays empty.
    if (DisplayPresent()) return false;
    std::error_code error;
    // The process ID in the name keeps simultaneous runs from sharing a file.
    g_screenFile =
        (std::filesystem::temp_directory_path(error) / ("k360-screen-" + std::to_string(getpid()) + ".json"))
            .string();
    const std::string platform = OffscreenPlatformWith({HeadlessScreenSize()}, g_screenFile);
    // Without the file Qt's own offscreen screen (800x800) stands in.
    qputenv("QT_QPA_PLATFORM", platform.empty() ? QByteArray("offscreen") : QByteArray(platform.c_str()));
    return true;
}

void ForgetHeadlessScreenFile()
{
    // Empty after a run with a display or after an earlier call, so calling again does nothing. A
    // failed removal is ignored.
    if (g_screenFile.empty()) return;
    std::error_code error;
    std::filesystem::remove(g_screenFile, error);
    g_screenFile.clear();
}

bool ScreenshotThenClose(QtHost& host, const std::string& path)
{
    const bool saved = host.SaveScreenshot(path);
    if (saved)
        std::printf("screenshot: %s\n", path.c_str());
    else
        std::fprintf(stderr, "could not save the screenshot to %s\n", path.c_str());
    std::fflush(stdout);
    // The window closes whether or not the picture was saved.
    host.CloseWindow();
    return saved;
}
