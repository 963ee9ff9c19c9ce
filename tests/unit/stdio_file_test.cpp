// The text-mode file: CR LF on disk, LF in the program, line-wise reading.
#include "stdio_file_fixture.h"

#include <algorithm>
#include <functional>

namespace
{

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

    // A folder that does not exist: both opens fail, and nothing else breaks.
    const std::string nowhere = (m_dir / "missing" / "file.txt").string();
    EXPECT_FALSE(reader.Open(nowhere, StdioFile::ReadCreate));
    EXPECT_FALSE(reader.ReadString(line));
    EXPECT_FALSE(writer.Open(nowhere, StdioFile::WriteTruncate));
    writer.Write(Text("lost\n"));
    writer.Close();
    EXPECT_FALSE(fs::exists(m_dir / "missing"));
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

} // namespace
