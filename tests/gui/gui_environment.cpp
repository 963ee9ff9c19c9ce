#include "gui_fixture.h"

namespace
{

std::unique_ptr<QApplication> g_application;

class ApplicationEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override { EnsureApplication(); }
    void TearDown() override { g_application.reset(); }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

} // namespace

void EnsureApplication()
{
    if (g_application) return;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    g_application = std::make_unique<QApplication>(argc, argv);
}
