// The text-mode file: CR LF on disk, LF in the program, line-wise reading.
#include "platform/stdio_file.h"

#include "test_folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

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
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    std::string Path(const char* name = "file.txt") const { return (m_dir / name).string(); }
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
        Text line("stale");
        while (file.ReadString(line))
            lines.push_back(line.bytes());
        EXPECT_TRUE(line.IsEmpty()) << "the end of the file leaves the text empty";
        EXPECT_FALSE(file.ReadString(line)) << "the end stays the end";
        return lines;
    }

    fs::path m_dir;
};

TEST_F(StdioFileTest, ReadsLinesWithoutTheirLineEnds)
{
    using L = std::vector<std::string>;
    const std::string cp936 = "\xCD\xA8\xB5\xC0"; // "通道"
    const struct {
        std::string bytes;
        L lines;
    } cases[] = {
        {"463.1250\r\n464.1250\r\n", {"463.1250", "464.1250"}},
        {"463.1250\n464.1250\n", {"463.1250", "464.1250"}}, // LF only, from another editor
        {"a\r\nb", {"a", "b"}},                             // last line without a line end
        {"", {}},
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"a\rb\r\n", {"a\rb"}}, // CR alone inside a line stays
        {"a\r\r\n", {"a\r"}},   // only the CR right before LF goes
        {"x\r", {"x\r"}},
        {cp936 + std::string("\0z", 2) + "\r\n", {cp936 + std::string("\0z", 2)}},
        {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
    };
    for (const auto& c : cases) {
        Put(c.bytes);
        EXPECT_EQ(ReadAll(), c.lines) << testing::PrintToString(c.bytes);
    }
}

TEST_F(StdioFileTest, WritesEveryLfAsCrLf)
{
    const struct {
        std::vector<std::string> writes;
        std::string bytes;
    } cases[] = {
        {{"a\nb", "\n"}, "a\r\nb\r\n"},
        {{"\n"}, "\r\n"},
        {{""}, ""},
        {{"a\r\nb"}, "a\r\r\nb"}, // the file layer changes only LF bytes
        {{std::string("\0\xFF\r", 3)}, std::string("\0\xFF\r", 3)},
    };
    for (const auto& c : cases) {
        {
            StdioFile file;
            ASSERT_TRUE(file.Open(Path(), StdioFile::WriteTruncate));
            for (const std::string& w : c.writes)
                file.Write(Text(w));
        } // the destructor closes and flushes
        EXPECT_EQ(Bytes(), c.bytes);
    }
}

TEST_F(StdioFileTest, ChineseTextRoundTripsAsCp936Bytes)
{
    const Text lines[] = {Ui("通道的频率设置"), Ui("2.所配天线中心频率为463MHz±1.5MHz"), Text("463.1250")};
    StdioFile out;
    ASSERT_TRUE(out.Open(Path(), StdioFile::WriteTruncate));
    for (const Text& l : lines)
        out.Write(l + Text("\n"));
    out.Close();
    EXPECT_EQ(Bytes(), lines[0].bytes() + "\r\n" + lines[1].bytes() + "\r\n463.1250\r\n");
    EXPECT_EQ(ReadAll(), (std::vector<std::string>{lines[0].bytes(), lines[1].bytes(), "463.1250"}));
}

TEST_F(StdioFileTest, OpenModesCreateAndTruncateOnlyAsAsked)
{
    // Reading a missing file creates it empty.
    StdioFile reader;
    ASSERT_TRUE(reader.Open(Path(), StdioFile::ReadCreate));
    Text line;
    EXPECT_FALSE(reader.ReadString(line));
    reader.Close();
    ASSERT_TRUE(fs::exists(Path()));
    EXPECT_EQ(fs::file_size(Path()), 0u);

    // Reading never truncates; a write through a reader does nothing.
    Put("keep\r\n");
    ASSERT_TRUE(reader.Open(Path(), StdioFile::ReadCreate));
    reader.Write(Text("x\n"));
    reader.Close();
    EXPECT_EQ(Bytes(), "keep\r\n");

    // Writing truncates.
    StdioFile writer;
    ASSERT_TRUE(writer.Open(Path(), StdioFile::WriteTruncate));
    writer.Close();
    EXPECT_EQ(Bytes(), "");

    // A missing file is not created by a read that does not ask for it.
    const std::string absent = Path("absent.txt");
    EXPECT_FALSE(reader.Open(absent, StdioFile::ReadExisting));
    EXPECT_FALSE(fs::exists(absent));

    // Only regular files are read: neither a FIFO nor an endless device stops the reader.
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", Path("zero"));
    for (const char* odd : {"fifo", "zero"}) {
        EXPECT_FALSE(reader.Open(Path(odd), StdioFile::ReadCreate)) << odd;
        EXPECT_FALSE(reader.ReadString(line)) << odd;
    }

    // A folder that does not exist: both opens fail, and nothing else breaks.
    const std::string nowhere = (m_dir / "missing" / "file.txt").string();
    EXPECT_FALSE(reader.Open(nowhere, StdioFile::ReadCreate));
    EXPECT_FALSE(reader.ReadString(line));
    EXPECT_FALSE(writer.Open(nowhere, StdioFile::WriteTruncate));
    writer.Write(Text("lost\n"));
    writer.Close();
    EXPECT_FALSE(fs::exists(m_dir / "missing"));
}

// The folder's entries other than the file itself: a failed save leaves no temporary file.
std::vector<std::string> OthersIn(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename() != "file.txt") names.push_back(entry.path().filename().string());
    return names;
}

TEST_F(StdioFileTest, ASaveThatFailsAtAnyStepLeavesTheOldFile)
{
    const struct {
        const char* step;
        std::function<void(FileCalls&)> fail;
    } cases[] = {
        {"open", [](FileCalls& c) { c.createNew = [](const std::string&) { return -1; }; }},
        {"write", [](FileCalls& c) { c.write = [](int, const char*, unsigned long) { return -1L; }; }},
        {"write that moves nothing",
         [](FileCalls& c) { c.write = [](int, const char*, unsigned long) { return 0L; }; }},
        {"flush", [](FileCalls& c) { c.flushToDisk = [](int) { return false; }; }},
        {"close",
         [](FileCalls& c) {
             c.close = [real = c.close](int handle) {
                 real(handle);
                 return false;
             };
         }},
        {"replace",
         [](FileCalls& c) { c.replace = [](const std::string&, const std::string&) { return false; }; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        Put("old\r\n");
        FileCalls calls = SystemFileCalls();
        c.fail(calls);
        StdioFile file(calls);
        if (file.Open(Path(), StdioFile::WriteTruncate)) {
            file.Write(Text("new text\n"));
            EXPECT_FALSE(file.Close());
        }
        EXPECT_EQ(Bytes(), "old\r\n");
        EXPECT_TRUE(OthersIn(m_dir).empty()) << testing::PrintToString(OthersIn(m_dir));
    }
}

TEST_F(StdioFileTest, ASaveAppearsWholeAtClose)
{
    Put("old\r\n");
    // Writes that move a few bytes at a time still save every byte.
    FileCalls calls = SystemFileCalls();
    calls.write = [real = calls.write](int h, const char* bytes, unsigned long count) {
        return real(h, bytes, std::min(count, 7ul));
    };
    StdioFile file(calls);
    ASSERT_TRUE(file.Open(Path(), StdioFile::WriteTruncate));
    const std::string big(200 * 1024, 'x'); // more than the file's buffer holds
    file.Write(Text(big + "\n"));
    EXPECT_EQ(Bytes(), "old\r\n") << "the old file stays until the save is complete";
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(Bytes(), big + "\r\n");
    EXPECT_TRUE(OthersIn(m_dir).empty());
}

TEST_F(StdioFileTest, SavingOverASymbolicLinkReplacesTheLinkNotItsTarget)
{
    const fs::path target = m_dir / "elsewhere.txt";
    std::ofstream(target, std::ios::binary) << "someone else's\r\nfile\r\n";
    fs::create_symlink(target, Path());
    StdioFile file;
    ASSERT_TRUE(file.Open(Path(), StdioFile::WriteTruncate));
    file.Write(Text("saved\n"));
    ASSERT_TRUE(file.Close());
    EXPECT_FALSE(fs::is_symlink(Path()));
    EXPECT_EQ(Bytes(), "saved\r\n");
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              "someone else's\r\nfile\r\n");
}

} // namespace
