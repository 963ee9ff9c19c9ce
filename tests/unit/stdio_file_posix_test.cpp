// The text-mode file among what only POSIX systems have in a folder: FIFOs,
// devices and symbolic links.
#include "stdio_file_fixture.h"

#include <sys/stat.h>

namespace
{

TEST_F(StdioFileTest, OnlyRegularFilesAreRead)
{
    // Neither a FIFO nor an endless device stops the reader.
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", Path("zero"));
    StdioFile reader;
    Text line;
    for (const char* odd : {"fifo", "zero"}) {
        EXPECT_FALSE(reader.Open(Path(odd), StdioFile::ReadCreate)) << odd;
        EXPECT_FALSE(reader.ReadString(line)) << odd;
    }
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
