// The whole program in a Qt host test: its application object and dialog on
// the test's host, in a data folder of its own, and the widgets reached as a
// user reaches them.
#pragma once

#include "gui_fixture.h"

#include "app/config_app.h"

#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// $XDG_CONFIG_HOME for one session: a new folder under the build folder (or
// the system's temporary folder), restored and removed afterwards, so the
// user's ports and saved texts are never touched.
class ConfigHome
{
  public:
    ConfigHome()
    {
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) m_saved = old;
        const char* build = std::getenv("K360_BUILD_DIR");
        const std::filesystem::path base = build && *build ? std::filesystem::path(build) / "test-data"
                                                           : std::filesystem::temp_directory_path();
        std::error_code ec;
        std::filesystem::create_directories(base, ec);
        std::string pattern = (base / "k360-e2e-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
        setenv("XDG_CONFIG_HOME", m_path.c_str(), 1);
    }
    ~ConfigHome()
    {
        if (m_saved)
            setenv("XDG_CONFIG_HOME", m_saved->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    ConfigHome(const ConfigHome&) = delete;
    ConfigHome& operator=(const ConfigHome&) = delete;

    const std::string& Path() const { return m_path; }

  private:
    std::optional<std::string> m_saved;
    std::string m_path;
};

class ProgramSession : public GuiTest
{
  protected:
    // The program itself (application object and dialog), with `body` run
    // inside its event loop once the dialog is shown.
    void RunProgram(const std::function<void()>& body)
    {
        host->SetShownHook([&](QtHost& h) {
            body();
            h.CloseWindow();
        });
        CConfigApp app(*host);
        app.SetStartPort(startPort);
        app.InitInstance();
    }

    template <class W> W* Widget(int id)
    {
        W* w = qobject_cast<W*>(host->Control(id));
        EXPECT_NE(w, nullptr) << "control " << id;
        return w;
    }
    void Click(int id)
    {
        QWidget* w = host->Control(id);
        ASSERT_NE(w, nullptr) << id;
        ASSERT_TRUE(w->isEnabled() && w->isVisible()) << "control " << id << " cannot be clicked";
        QTest::mouseClick(w, Qt::LeftButton);
    }

    ConfigHome home;
    std::string startPort; // as on the command line
};
