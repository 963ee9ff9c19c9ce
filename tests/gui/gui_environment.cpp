/*
 * Gives the GUI tests one shared QApplication, created on first demand and destroyed after the
 * last test. Unless another platform is asked for, it runs offscreen with a fixed set of virtual
 * screens, which tests look up by size.
 */
#include "gui_fixture.h"

#include "qt/virtual_screens.h"

#include <QScreen>

namespace
{

std::unique_ptr<QApplication> g_application;

class ApplicationEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override { EnsureApplication(); }
    void TearDown() override { g_application.reset(); }
};

// Registration happens during static initialisation, before the tests run; GoogleTest owns the
// environment and deletes it.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

// A desktop screen first (the one every window opens on unless a test says
// otherwise), then a laptop's and a netbook's.
const std::vector<ScreenSize> kVirtualScreens = {{1920, 1080}, {1366, 768}, {1024, 600}};

} // namespace

// Null when no screen has exactly this size, as can happen on a real platform.
QScreen* VirtualScreen(int width, int height)
{
    EnsureApplication();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().size() == QSize(width, height)) return screen;
    return nullptr;
}

void EnsureApplication()
{
    if (g_application) return;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        const std::string offscreen =
            OffscreenPlatformWith(kVirtualScreens, BuildDir() + "/gui-screens.json");
        // Must be set before the QApplication is constructed, which reads it. An empty result
        // falls back to the plain offscreen platform.
        qputenv("QT_QPA_PLATFORM",
                offscreen.empty() ? QByteArray("offscreen") : QByteArray(offscreen.c_str()));
    }
    // Static because QApplication keeps referring to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    g_application = std::make_unique<QApplication>(argc, argv);
}
