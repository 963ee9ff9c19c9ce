// The terminal end to end: the real program on the Qt host, offscreen, with a
// pseudo-terminal linked as COM1 and the test playing the device at its
// master side. No radio answers, so after opening, link establishment gives
// up (about 12 s of real time) and leaves the port as a plain terminal.
#include "program_session.h"

#include "app/resource.h"
#include "port_link.h"
#include "pty.h"
#include "qt/receive_text_view.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

constexpr int kLinkGiveUpMs = 30000;

class TerminalEndToEnd : public ProgramSession
{
  protected:
    // COM1 of the session's ports folder is linked to the device.
    void SetUp() override
    {
        ASSERT_TRUE(device.Ok());
        const std::string ports = home.Path() + "/k360/ports";
        std::filesystem::create_directories(ports);
        std::string error;
        ASSERT_TRUE(CreatePortLink(ports, 1, device.Name(), error)) << error;
    }

    void SetBox(int id, bool checked)
    {
        if (Widget<QAbstractButton>(id)->isChecked() != checked) Click(id);
        ASSERT_EQ(Widget<QAbstractButton>(id)->isChecked(), checked);
    }
    std::string Label(int id) { return Widget<QLabel>(id)->text().toStdString(); }
    QString View() { return Widget<ReceiveTextView>(IDC_RX_VIEW)->Text(); }
    bool WaitForLabel(int id, const std::string& value)
    {
        return WaitUntil([&] { return Label(id) == value; }, 10000);
    }
    // Types into the send box as a user does: select all, delete, then the
    // keys; a Chinese character comes from the input method as a commit.
    void TypeSendBox(const QString& text)
    {
        QWidget* box = host->Control(IDC_SEND_BOX);
        ASSERT_NE(box, nullptr);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClicks(box, QString(c));
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(QString(c));
                QCoreApplication::sendEvent(box, &commit);
            }
        }
    }
    std::vector<uint8_t> PeerReceives(size_t count)
    {
        std::vector<uint8_t> got;
        WaitUntil(
            [&] {
                const std::vector<uint8_t> more = device.TakeAvailable();
                got.insert(got.end(), more.begin(), more.end());
                return got.size() >= count;
            },
            10000);
        // Nothing more than that is on its way.
        QTest::qWait(100);
        const std::vector<uint8_t> more = device.TakeAvailable();
        got.insert(got.end(), more.begin(), more.end());
        return got;
    }

    Pty device; // the device, at the master side
};

TEST_F(TerminalEndToEnd, PeerBytesShowInBothFormsAndTheSendBoxReachesThePeer)
{
    RunProgram([&] {
        // Open COM1 as a user does and wait for the radio check to give up.
        auto* ports = Widget<QComboBox>(IDC_PORT);
        ASSERT_NE(ports, nullptr);
        const int com1 = ports->findText("COM1");
        ASSERT_GE(com1, 0);
        ports->setCurrentIndex(com1);
        Click(IDC_OPEN_CLOSE);
        ASSERT_TRUE(WaitUntil([&] { return host->Control(IDC_AUTO_SEND)->isEnabled(); }, kLinkGiveUpMs))
            << "link establishment did not end";
        device.TakeAvailable(); // the probes
        Click(IDC_CLEAR_RX);
        Click(IDC_CLEAR_COUNTERS);

        // Text form (1005 is checked at start): a CP936 character in one frame
        // shows as itself, CR LF breaks the line.
        SetBox(IDC_FRAME_BREAK, false);
        SetBox(IDC_TEXT_DISPLAY, true);
        device.Send({0x41, 0x42, 0xD6, 0xD0, 0x0D, 0x0A});
        ASSERT_TRUE(WaitForLabel(IDC_RX_FRAMES, "1"));
        EXPECT_EQ(View(), QString::fromUtf8("AB中\n"));
        // A byte that is not CP936 shows as a replacement character; the
        // halves of a character split across frames show as one each.
        device.Send({0xFF});
        ASSERT_TRUE(WaitForLabel(IDC_RX_FRAMES, "2"));
        device.Send({0xD6});
        ASSERT_TRUE(WaitForLabel(IDC_RX_FRAMES, "3"));
        device.Send({0xD0});
        ASSERT_TRUE(WaitForLabel(IDC_RX_FRAMES, "4"));
        EXPECT_EQ(View(), QString::fromUtf8("AB中\n\uFFFD\uFFFD\uFFFD"));
        EXPECT_EQ(Label(IDC_RX_BYTES), "9");

        // Hex form, a line break per frame.
        SetBox(IDC_TEXT_DISPLAY, false);
        SetBox(IDC_FRAME_BREAK, true);
        Click(IDC_CLEAR_RX);
        device.Send({0x41, 0x42, 0x00, 0xFF});
        ASSERT_TRUE(WaitForLabel(IDC_RX_FRAMES, "5"));
        device.Send({0x0A});
        ASSERT_TRUE(WaitForLabel(IDC_RX_FRAMES, "6"));
        EXPECT_EQ(View(), QString("41 42 00 FF \n0A \n"));
        EXPECT_EQ(Label(IDC_RX_BYTES), "14");

        // The send box in text form: its CP936 bytes.
        SetBox(IDC_TEXT_SEND, true);
        TypeSendBox(QString::fromUtf8("ABC中"));
        Click(IDC_SEND);
        EXPECT_EQ(PeerReceives(5), (std::vector<uint8_t>{0x41, 0x42, 0x43, 0xD6, 0xD0}));
        // In hex form: the bytes the pairs denote.
        SetBox(IDC_TEXT_SEND, false);
        TypeSendBox("55 AA 03 24 00 00 27");
        Click(IDC_SEND);
        EXPECT_EQ(PeerReceives(7), (std::vector<uint8_t>{0x55, 0xAA, 0x03, 0x24, 0x00, 0x00, 0x27}));
        EXPECT_EQ(Label(IDC_TX_FRAMES), "2");
        EXPECT_EQ(Label(IDC_TX_BYTES), "12");
        EXPECT_EQ(Label(IDC_RX_FRAMES), "6");
        EXPECT_EQ(Label(IDC_RX_BYTES), "14");
        EXPECT_TRUE(host->Control(IDC_OPEN_CLOSE)->isEnabled());

        host->SaveScreenshot(BuildDir() + "/terminal_e2e.png");
    });
}

} // namespace
