// The text-mode file's tests: a folder of their own and the bytes of the file in it.
#pragma once

#include "platform/stdio_file.h"

#include "test_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Gives each test a fresh folder, under K360_BUILD_DIR when that is set and the system's temporary
// folder otherwise, and removes it afterwards. Put and Bytes go round StdioFile with binary
// streams, so tests can compare the exact bytes on disk with what ReadAll gets through the class
// under test.
class StdioFileTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const char* build = std::getenv("K360_BUILD_DIR");
        const fs::path base = build != nullptr ? fs::path(build) / "test-data" : fs::temp_directory_path();
        fs::create_directories(base);
        m_dir = MakeTempFolder(base.string(), "stdio-");
        ASSERT_FALSE(m_dir.empty());
    }
    void TearDown() override
    {
        // The overload with an error code reports a failed removal without throwing, so clean-up
        // cannot fail the test.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    std::string Path(const char* name = "file.txt") const { return (m_dir / name).string(); }
    // The stream is a temporary that closes at the end of the statement, so the bytes are written
    // out before Put returns.
    void Put(const std::string& bytes) const { std::ofstream(Path(), std::ios::binary) << bytes; }
    std::string Bytes() const
    {
        std::ifstream in(Path(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> ReadAll() const
    {
        StdioFile file;
        EXPECT_TRUE(file.Open(Path(), StdioFile::ReadCreate));
        std::vector<std::string> lines;
        // Starts non-empty so that the check after the loop shows the failing read cleared it.
        Text line("stale");
        while (file.ReadString(line))
            lines.push_back(line.bytes());
        EXPECT_TRUE(line.IsEmpty()) << "the end of the file leaves the text empty";
        EXPECT_FALSE(file.ReadString(line)) << "the end stays the end";
        return lines;
    }

    fs::path m_dir;
};

// The folder's entries other than the file itself: a failed save leaves no temporary file.
inline std::vector<std::string> OthersIn(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename() != "file.txt") names.push_back(entry.path().filename().string());
    return names;
}
