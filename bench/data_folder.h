// Every benchmark runs on a data folder of its own, made here and removed at
// its end, never the user's ~/.config/k360: the dialog saves its settings and
// the send box there when it closes, and the port links live there.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

class PrivateDataFolder
{
  public:
    PrivateDataFolder()
    {
        char pattern[] = "/tmp/k360-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            std::fprintf(stderr, "bench: no temporary folder\n");
            std::exit(1);
        }
        m_path = pattern;
        setenv("XDG_CONFIG_HOME", m_path.c_str(), 1);
    }
    ~PrivateDataFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    PrivateDataFolder(const PrivateDataFolder&) = delete;
    PrivateDataFolder& operator=(const PrivateDataFolder&) = delete;

    // The folder that holds k360/ (what XDG_CONFIG_HOME names).
    const std::string& Path() const { return m_path; }

  private:
    std::string m_path;
};
