// The two saved files through the real widgets: whatever bytes a file holds
// come back from the edits and go out to the file again unchanged.
#include "program_session.h"

#include "app/resource.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

class FileRoundTrip : public ProgramSession
{
  protected:
    std::string Folder() const { return home.Path() + "/k360/"; }
};

TEST_F(FileRoundTrip, StartAndCloseKeepEveryByteOfBothFiles)
{
    // One line each: bytes the code page lacks, its user-defined areas, a CR
    // inside a line, control bytes and a lead byte without its trail byte.
    const std::vector<std::string> lines = {
        "ab\rcd",       "\xAA\xA1\xAF\xFE\xF8\xA1\xA1\x40", "\xFE\x50\xFE\xA0\xA2\xAB", "\x80 463.1250",
        "\xFF",         std::string("x\0\t\x1B\x7Fy", 6),   "\xD6\xD0\xCE\xC4\xD6 ",    "\r\r",
        "464.1250\xFE",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(testing::PrintToString(line));
        std::filesystem::create_directories(Folder());
        std::string frequencies;
        for (int k = 0; k < 8; ++k)
            frequencies += (k == 0 ? line : std::to_string(450 + k)) + "\r\n";
        WriteBytes(Folder() + "digitalserial.txt", line + "\r\n");
        WriteBytes(Folder() + "frequency.txt", frequencies);
        Text sendBox, channel1;
        RunProgram([&] {
            sendBox = host->GetWindowText(IDC_SEND_BOX);
            channel1 = host->GetWindowText(IDC_FREQ1);
        });
        EXPECT_EQ(sendBox.bytes(), line) << "what the send box gives the dialog";
        EXPECT_EQ(channel1.bytes(), line) << "what channel 1 gives the dialog";
        EXPECT_EQ(ReadBytes(Folder() + "digitalserial.txt"), line + "\r\n");
        EXPECT_EQ(ReadBytes(Folder() + "frequency.txt"), frequencies);
    }
}

} // namespace
