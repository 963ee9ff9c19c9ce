// The saved files through the real widgets: whatever bytes the two text files
// hold come back from the edits and go out to the file again unchanged, and
// the remembered settings reach the controls and come back from them.
#include "program_session.h"

#include "app/resource.h"
#include "qt/send_box.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QApplication>
#include <QClipboard>
#include <QTextDocument>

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

// A send box of one line too long to lay out whole at each change is kept
// in pieces and comes back whole, its CP936 characters too; so does
// one a paste makes that long, and the box holds whole paragraphs again once
// its text is short.
TEST_F(FileRoundTrip, ASendBoxLineTooLongToLayOutWholeComesBackWhole)
{
    std::filesystem::create_directories(Folder());
    std::string line;
    while (line.size() < 50000)
        line += "0123456789ABCDEF\xC4\xE3"; // 你
    WriteBytes(Folder() + "digitalserial.txt", line + "\r\n");
    RunProgram([&] {
        auto* box = Widget<SendBox>(IDC_SEND_BOX);
        EXPECT_TRUE(box->InPieces());
        EXPECT_GT(box->document()->blockCount(), 100);
        EXPECT_TRUE(host->GetWindowText(IDC_SEND_BOX).bytes() == line);
        box->clear();
        QCoreApplication::processEvents();
        EXPECT_FALSE(box->InPieces());
        EXPECT_TRUE(box->isUndoRedoEnabled());
        QApplication::clipboard()->setText(QString(20000, QLatin1Char('B')));
        box->paste();
        EXPECT_TRUE(box->InPieces());
        EXPECT_EQ(box->Text(), QString(20000, QLatin1Char('B')));
        host->SetWindowText(IDC_SEND_BOX, Text(line));
    });
    EXPECT_EQ(ReadBytes(Folder() + "digitalserial.txt"), line + "\r\n");
}

TEST_F(FileRoundTrip, RememberedSettingsReachTheWidgetsAndComeBack)
{
    std::filesystem::create_directories(Folder());
    const std::string settings = "baud=19200\r\ntext_display=0\r\ntext_send=0\r\nauto_clear=0\r\n"
                                 "frame_break=1\r\nauto_send_ms=500\r\n";
    WriteBytes(Folder() + "settings.ini", "[k360]\r\n" + settings);
    RunProgram([&] {
        EXPECT_EQ(Widget<QComboBox>(IDC_BAUD)->currentText(), "19200");
        EXPECT_FALSE(Widget<QAbstractButton>(IDC_TEXT_DISPLAY)->isChecked());
        EXPECT_FALSE(Widget<QAbstractButton>(IDC_TEXT_SEND)->isChecked());
        EXPECT_FALSE(Widget<QAbstractButton>(IDC_AUTO_CLEAR)->isChecked());
        EXPECT_TRUE(Widget<QAbstractButton>(IDC_FRAME_BREAK)->isChecked());
        EXPECT_EQ(Widget<QLineEdit>(IDC_PERIOD)->text(), "500");
    });
    // The port line depends on the machine's ports; the rest is as it was.
    const std::string saved = ReadBytes(Folder() + "settings.ini");
    EXPECT_EQ(saved.rfind("[k360]\r\n", 0), 0u) << saved;
    EXPECT_NE(saved.find(settings), std::string::npos) << saved;
}

} // namespace
