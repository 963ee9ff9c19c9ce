/*
 * Creates uniquely named temporary folders and changes environment variables behind one interface
 * for Windows and POSIX.
 */
#include "test_folders.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

#ifdef _WIN32
const char* const kConfigHomeVariable = "APPDATA";
#else
const char* const kConfigHomeVariable = "XDG_CONFIG_HOME";
#endif

std::string MakeTempFolder(const std::string& base, const std::string& prefix, std::error_code* why)
{
    // Seeded once per process, so later calls continue the sequence.
    static std::mt19937_64 random{std::random_device{}()};
    std::error_code ec;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path folder =
            std::filesystem::path(base) / (prefix + std::to_string(random()));
        // create_directory is false for a folder that is already there: try another name.
        if (std::filesystem::create_directory(folder, ec)) return folder.string();
    }
    // An existing folder leaves ec clear, so a hundred name clashes are reported as file_exists;
    // otherwise the last attempt's error is passed on.
    if (why != nullptr) *why = ec ? ec : std::make_error_code(std::errc::file_exists);
    return {};
}

void SetEnvironment(const char* name, const std::string& value)
{
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

void UnsetEnvironment(const char* name)
{
#ifdef _WIN32
    _putenv_s(name, "");
#else
    unsetenv(name);
#endif
}
