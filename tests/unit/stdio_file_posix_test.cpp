// The text-mode file among what only POSIX systems have in a folder: FIFOs,
// devices and symbolic links.
#include "stdio_file_fixture.h"

#include "platform/posix/errno_text.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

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

// What stands at the path, as a save must leave it: its kind and, for a
// device, its device number.
std::string Describe(const std::string& path)
{
    struct stat st {
    };
    if (lstat(path.c_str(), &st) != 0) return "nothing";
    if (S_ISCHR(st.st_mode)) return "device " + std::to_string(st.st_rdev);
    if (S_ISFIFO(st.st_mode)) return "fifo";
    if (S_ISDIR(st.st_mode)) return "folder of " + std::to_string(std::distance(fs::directory_iterator(path), {}));
    return "other";
}

// Renaming over a device node or a FIFO succeeds (for root, over /dev/full);
// the save must refuse instead, and say so.
TEST_F(StdioFileTest, ASaveRefusesADeviceAFifoOrAFolderInThePlaceOfTheFile)
{
    const struct {
        const char* what;
        std::function<bool(const std::string&)> make;
    } cases[] = {
        {"device", [](const std::string& p) { return mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0; }},
        {"fifo", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; }},
        {"folder", [](const std::string& p) { return fs::create_directory(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Path());
        if (!c.make(Path())) {
            ASSERT_NE(geteuid(), 0u) << "only root may make a device node";
            continue;
        }
        const std::string before = Describe(Path());
        for (StdioFile::Mode mode : {StdioFile::WriteTruncate, StdioFile::WriteBinary}) {
            StdioFile file;
            EXPECT_FALSE(file.Open(Path(), mode));
            EXPECT_EQ(file.LastFailure(), StdioFile::Failure::NotAFile);
            file.Write(Text("lost\n"));
            EXPECT_FALSE(file.Close());
        }
        EXPECT_EQ(Describe(Path()), before);
        EXPECT_TRUE(OthersIn(m_dir).empty()) << testing::PrintToString(OthersIn(m_dir));
    }
}

// A FIFO that takes the name while the file is being written is not
// replaced either.
TEST_F(StdioFileTest, ANameTakenByAFifoDuringTheSaveIsLeftAsItIs)
{
    StdioFile file;
    ASSERT_TRUE(file.Open(Path(), StdioFile::WriteTruncate));
    file.Write(Text("new\n"));
    ASSERT_EQ(mkfifo(Path().c_str(), 0600), 0);
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(file.LastFailure(), StdioFile::Failure::NotAFile);
    EXPECT_EQ(Describe(Path()), "fifo");
    EXPECT_TRUE(OthersIn(m_dir).empty());
}

// Opening O_CREAT through a dangling link would create its target, here
// outside the test's folder; reading creates nothing there.
TEST_F(StdioFileTest, ReadingThroughADanglingLinkCreatesNothing)
{
    const fs::path outside = m_dir / "elsewhere" / "target.txt";
    fs::create_directories(outside.parent_path());
    fs::create_symlink(outside, Path());
    StdioFile reader;
    EXPECT_FALSE(reader.Open(Path(), StdioFile::ReadCreate));
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_TRUE(fs::is_symlink(Path()));
}

TEST_F(StdioFileTest, AFailedSaveGivesTheSystemsReason)
{
    StdioFile file;
    EXPECT_FALSE(file.Open((m_dir / "missing" / "file.txt").string(), StdioFile::WriteTruncate));
    EXPECT_EQ(file.LastFailure(), StdioFile::Failure::System);
    EXPECT_EQ(file.SystemReason(), ErrnoText(ENOENT));
}

} // namespace
