// The program's own dialog on the Qt host, offscreen: start-up state as the
// widgets show it, keys, the screenshot kept under the build directory, and
// the shut-down that closing the window runs.
#include "gui_fixture.h"

#include "app/config_app.h"
#include "app/config_dlg.h"
#include "app/resource.h"

#include "pty.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace
{

// Gives each test a data folder of its own by pointing XDG_CONFIG_HOME at a temporary directory.
// The program must be started after the constructor has run, and the user's own setting comes back
// at the end.
class ConfigDialogTest : public ::testing::Test
{
  protected:
    ConfigDialogTest()
    {
        EnsureApplication();
        const char* saved = std::getenv("XDG_CONFIG_HOME");
        // Copied at once, because the setenv below may invalidate the pointer that getenv
        // returned.
        if (saved) m_savedXdg = saved;
        setenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit().constData(), 1);
        QDir(m_home.path()).mkpath("k360");
    }
    ~ConfigDialogTest() override
    {
        // An empty copy means there was nothing to put back, so the variable is removed rather
        // than left naming a folder that is about to be deleted.
        if (m_savedXdg.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", m_savedXdg.c_str(), 1);
    }
    std::string DataFile(const char* name) const { return m_home.path().toStdString() + "/k360/" + name; }
    void WriteFile(const char* name, const std::string& bytes) const
    {
        // Binary mode keeps CR LF as written. The temporary stream closes at the end of the
        // statement, so the bytes are on disk before the program reads them.
        std::ofstream(DataFile(name), std::ios::binary) << bytes;
    }
    std::string ReadFile(const char* name) const
    {
        // A file that cannot be opened gives an empty string, which then fails the comparison in
        // the test.
        std::ifstream in(DataFile(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    QTemporaryDir m_home;
    std::string m_savedXdg;
};

TEST_F(ConfigDialogTest, StartsLegiblyOnTealSurvivesEscapeAndSavesTheSendBoxWhenClosed)
{
    WriteFile("digitalserial.txt", "55 AA 03 24 00 00 27\r\n");
    std::string frequencies;
    for (const char* f :
         {"450.0000", "452.5000", "455.0000", "457.5000", "460.0000", "462.5000", "465.0000", "467.5000"})
        frequencies += std::string(f) + "\r\n";
    // Both files must exist before InitInstance, since the shown hook expects their contents in
    // the controls already.
    WriteFile("frequency.txt", frequencies);

    // Qt keeps using argc and argv for as long as the application object lives, so they are static
    // and not locals.
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    QtHost host(argc, argv);
    CConfigApp app(host); // sets the dialog colours
    const std::string shot = BuildDir() + "/k360-dialog.png";
    bool shown = false;

    // The hook runs inside InitInstance, once the window is up. It has to end by closing the
    // window, or InitInstance would not return.
    host.SetShownHook([&](QtHost& h) {
        shown = true;
        QWidget* window = h.Window();
        EXPECT_EQ(window->windowTitle(), "ORVELIX-K360");
        EXPECT_EQ(static_cast<QPushButton*>(h.Control(IDC_OPEN_CLOSE))->text(), "打开串口");
        EXPECT_EQ(static_cast<QComboBox*>(h.Control(IDC_BAUD))->currentText(), "9600");
        // The file's closing line break is not shown in the box; it is added again when the text
        // is saved.
        EXPECT_EQ(h.GetWindowText(IDC_SEND_BOX), Text("55 AA 03 24 00 00 27"));
        // The eighth box holds the last of the eight lines written above, so the whole list was
        // read in order.
        EXPECT_EQ(h.GetWindowText(IDC_FREQ8), Text("467.5000"));
        EXPECT_EQ(h.GetWindowText(IDC_PERIOD), Text("1000"));
        EXPECT_TRUE(h.IsWindowVisible(IDC_ICON_CLOSED));
        EXPECT_FALSE(h.IsWindowVisible(IDC_ICON_OPEN));
        // No port is open yet, so reading is disabled and the closed icon is the visible one.
        EXPECT_FALSE(h.IsWindowEnabled(IDC_READ));
        EXPECT_FALSE(window->windowIcon().isNull());

        // Neither key may close the window or change the text, whether it goes to the send box or
        // to the window itself.
        QTest::keyClick(h.Control(IDC_SEND_BOX), Qt::Key_Escape);
        QTest::keyClick(h.Control(IDC_SEND_BOX), Qt::Key_Return);
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(h.GetWindowText(IDC_SEND_BOX), Text("55 AA 03 24 00 00 27"));

        // The artefact of the run: the dialog as it starts.
        EXPECT_TRUE(h.SaveScreenshot(shot));
        const QImage image(QString::fromStdString(shot));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), window->size());
        // A point near the lower left corner, two pixels in and in the third row from the bottom,
        // where only the dialog's teal background shows.
        EXPECT_EQ(QColor(image.pixel(2, image.height() - 3)), QColor(28, 173, 176));

        // Typed without a line break, so the CR LF expected in the file after closing must come
        // from the save.
        static_cast<QPlainTextEdit*>(h.Control(IDC_SEND_BOX))->setPlainText("41 42");
        h.CloseWindow();
    });
    EXPECT_EQ(app.InitInstance(), 0);
    EXPECT_TRUE(shown);
    // Closing ran the shut-down: the send box went to its file.
    EXPECT_EQ(ReadFile("digitalserial.txt"), "41 42\r\n");
}

// The real list opening: a port linked while the window is up is in the list
// the user sees, and the chosen port stays chosen.
TEST_F(ConfigDialogTest, OpeningThePortListShowsPortsLinkedSinceStartUp)
{
    const std::string ports = m_home.path().toStdString() + "/k360/ports/";
    QDir().mkpath(QString::fromStdString(ports));
    // Two pseudo-terminals stand for the devices. COM9 is linked before start-up, COM8 only while
    // the window is open.
    Pty com8, com9;
    ASSERT_TRUE(com8.Ok() && com9.Ok());
    ASSERT_EQ(symlink(com9.Name().c_str(), (ports + "COM9").c_str()), 0);

    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    QtHost host(argc, argv);
    CConfigApp app(host);
    bool shown = false;
    host.SetShownHook([&](QtHost& h) {
        shown = true;
        auto* combo = static_cast<QComboBox*>(h.Control(IDC_PORT));
        combo->setCurrentIndex(combo->findText("COM9"));
        ASSERT_EQ(combo->currentText(), "COM9");
        // COM8 must be absent here, or finding it later would not show that opening the list
        // refreshed it.
        ASSERT_EQ(combo->findText("COM8"), -1);

        ASSERT_EQ(symlink(com8.Name().c_str(), (ports + "COM8").c_str()), 0);
        // A real mouse click, so the list opens by the same path as for a user.
        QTest::mouseClick(combo, Qt::LeftButton);
        EXPECT_TRUE(combo->view()->isVisible());
        // COM8 takes the place just before COM9 and pushes it down by one.
        EXPECT_EQ(combo->findText("COM8"), combo->findText("COM9") - 1);
        // Keeping only the old index would now leave COM8 chosen, so the selection has to follow
        // the name.
        EXPECT_EQ(combo->currentText(), "COM9");
        // The tool tip names the device that the link points to, not the link.
        EXPECT_EQ(combo->itemData(combo->findText("COM8"), Qt::ToolTipRole).toString(),
                  QString::fromStdString(com8.Name()));
        // The open list is a window of its own, so it is grabbed separately from the dialog.
        EXPECT_TRUE(
            combo->view()->window()->grab().save(QString::fromStdString(BuildDir() + "/k360-port-list.png")));
        combo->hidePopup();
        h.CloseWindow();
    });
    EXPECT_EQ(app.InitInstance(), 0);
    EXPECT_TRUE(shown);
}

} // namespace
