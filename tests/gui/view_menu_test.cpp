// The receive view's own menu on the Qt host, offscreen, as a user reaches
// it: a right click in the view, an entry chosen, a file named in the prompt;
// the radio is k360sim on a real pseudo-terminal, reached through a stable
// device link as /dev/serial/by-id gives one (COM1 -> radio -> the pty).
#include "program_session.h"

#include "app/resource.h"
#include "port_link.h"
#include "sim_process.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QFileDialog>
#include <QMenu>
#include <QMimeDatabase>
#include <QMessageBox>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace
{

constexpr int kLinkMs = 15000;

class ViewMenu : public ProgramSession
{
  protected:
    void SetUp() override
    {
        std::filesystem::create_directories(PortsFolder());
        std::string error;
        ASSERT_TRUE(CreatePortLink(PortsFolder(), 1, RadioLink(), error)) << error;
    }
    std::string PortsFolder() const { return home.Path() + "/k360/ports"; }
    std::string RadioLink() const { return home.Path() + "/radio"; }
    // The stable name now stands for this simulator's pseudo-terminal.
    void PlugIn(const SimProcess& sim)
    {
        std::error_code ignored;
        std::filesystem::remove(RadioLink(), ignored);
        std::filesystem::create_symlink(sim.Path(), RadioLink());
    }

    // Right-clicks the view, notes the menu's entries and picks `choice`.
    // With a picture name, the menu as shown is saved under the build folder.
    QStringList ChooseFromMenu(const QString& choice, const char* picture = nullptr)
    {
        auto* view = qobject_cast<QAbstractScrollArea*>(host->Control(IDC_RX_VIEW));
        EXPECT_NE(view, nullptr);
        if (!view) return {};
        QStringList texts;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible()) return;
            poll.stop();
            if (picture) menu->grab().save(QString::fromStdString(BuildDir() + "/" + picture), "PNG");
            QAction* chosen = nullptr;
            for (QAction* a : menu->actions()) {
                if (a->isSeparator()) continue;
                texts << a->text().section('\t', 0, 0);
                if (a->text() == choice) chosen = a;
            }
            menu->close();
            if (chosen) chosen->trigger();
        });
        poll.start(10);
        const QPoint at(20, 20);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view->viewport(), &click);
        WaitUntil([] { return false; }, 50); // the chosen command runs after the menu
        return texts;
    }
    // The next file prompt is answered with path.
    void AnswerFilePrompt(const std::string& path)
    {
        QTimer* poll = prompts.emplace_back(std::make_unique<QTimer>()).get();
        QObject::connect(poll, &QTimer::timeout, [this, poll, path] {
            auto* prompt = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!prompt) return;
            poll->stop();
            promptFilters = prompt->nameFilters();
            prompt->selectFile(QString::fromStdString(path));
            static_cast<QDialog*>(prompt)->accept(); // as the save button does
        });
        poll->start(10);
    }
    void OpenCom1()
    {
        auto* ports = Widget<QComboBox>(IDC_PORT);
        ASSERT_NE(ports, nullptr);
        ports->setCurrentIndex(ports->findText("COM1"));
        Click(IDC_OPEN_CLOSE);
    }
    bool LinkUp() const { return host->Control(IDC_READ)->isEnabled(); }
    QString OpenCaption() { return Widget<QAbstractButton>(IDC_OPEN_CLOSE)->text(); }

    std::vector<std::unique_ptr<QTimer>> prompts;
    QStringList promptFilters; // of the last prompt answered
};

// Takes the desktop's place for file: URLs, as a file manager or viewer would get them.
class DesktopOpener : public QObject
{
    Q_OBJECT

  public:
    DesktopOpener() { QDesktopServices::setUrlHandler("file", this, "Open"); }
    ~DesktopOpener() override { QDesktopServices::unsetUrlHandler("file"); }
    QStringList opened;

  public slots:
    void Open(const QUrl& url) { opened << url.toLocalFile(); }
};

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The entries in Chinese below the view's own, and a session logged through
// them: the probe, the radio's answer and the log line, in the file as they happen.
TEST_F(ViewMenu, EntriesAreChineseAndLogTheSession)
{
    SimProcess sim({}, home.Path());
    ASSERT_TRUE(sim.Running()) << sim.Error();
    PlugIn(sim);
    const std::string log = home.Path() + "/session.log";
    RunProgram([&] {
        AnswerFilePrompt(log);
        const QStringList texts = ChooseFromMenu(QString::fromUtf8("记录会话到文件…"), "view_menu.png");
        for (const char* entry : {"复制(&C)", "保存接收区…", "记录会话到文件…", "停止记录", "帧前显示时间",
                                  "设备重新连接时自动打开"})
            EXPECT_TRUE(texts.contains(QString::fromUtf8(entry)))
                << entry << ": " << texts.join('|').toStdString();
        // The prompt's own words are Chinese too.
        EXPECT_EQ(promptFilters, (QStringList{QString::fromUtf8("文本文件 (*.txt)"), QString::fromUtf8("所有文件 (*)")}));
        EXPECT_EQ(QMimeDatabase().mimeTypeForName("inode/directory").comment(), QString::fromUtf8("文件夹"));
        OpenCom1();
        ASSERT_TRUE(WaitUntil([&] { return LinkUp(); }, kLinkMs));
        const std::string text = FileText(log);
        EXPECT_NE(text.find(" TX 55 AA 04 27 00 00 00 2B\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find(" RX 55 AB 04 27 0E 12"), std::string::npos) << text;
        EXPECT_NE(text.find(" LOG 电台连通\r\n"), std::string::npos) << text;
        ChooseFromMenu(QString::fromUtf8("停止记录"));
    });
}

// Turned on, the option reopens the port once the radio that went away is
// back under the same name: a simulator restarted with the same --link,
// whose line has a new name. The box that told of the loss is not
// waited for: it closes by itself when the radio is back, and the link is
// established again; the view marks the loss and the return.
TEST_F(ViewMenu, PortReopensWhenTheDeviceComesBack)
{
    auto first = std::make_unique<SimProcess>(std::vector<std::string>{"--link", "2"}, home.Path());
    ASSERT_TRUE(first->Running()) << first->Error();
    RunProgram([&] {
        ChooseFromMenu(QString::fromUtf8("设备重新连接时自动打开"));
        auto* ports = Widget<QComboBox>(IDC_PORT);
        ports->setCurrentIndex(ports->findText("COM2"));
        Click(IDC_OPEN_CLOSE);
        ASSERT_TRUE(WaitUntil([&] { return LinkUp(); }, kLinkMs));

        const std::filesystem::path firstLine = std::filesystem::read_symlink(first->Path());
        first->Stop();
        // The loss is told in a box, left up; the port closes through the toggle.
        QPointer<QMessageBox> box;
        ASSERT_TRUE(WaitUntil(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
                return box && OpenCaption() == QString::fromUtf8("打开串口");
            },
            10000));
        EXPECT_TRUE(box->text().startsWith("WARNING:")) << box->text().toStdString();

        SimProcess second({"--link", "2"}, home.Path());
        ASSERT_TRUE(second.Running()) << second.Error();
        EXPECT_NE(std::filesystem::read_symlink(second.Path()), firstLine);
        ASSERT_TRUE(WaitUntil([&] { return OpenCaption() == QString::fromUtf8("关闭串口"); }, 5000));
        EXPECT_TRUE(WaitUntil([&] { return box.isNull() || !box->isVisible(); }, 2000));
        EXPECT_TRUE(WaitUntil([&] { return LinkUp(); }, kLinkMs));
        EXPECT_EQ(Widget<QComboBox>(IDC_PORT)->currentText(), "COM2");
        const QString view = host->Control(IDC_RX_VIEW)->property("plainText").toString();
        EXPECT_TRUE(view.contains(QString::fromUtf8("] 设备已断开\n"))) << view.toStdString();
        EXPECT_TRUE(view.contains(QString::fromUtf8("] 设备已重新连接\n"))) << view.toStdString();
    });
}

// A port named on the command line opens at start, by its name in any case
// or by a path to its device; a name that is no port says so and opens nothing.
TEST_F(ViewMenu, APortNamedOnTheCommandLineOpensAtStart)
{
    SimProcess sim({}, home.Path());
    ASSERT_TRUE(sim.Running()) << sim.Error();
    PlugIn(sim);
    struct Case {
        std::string port;
        bool opens;
    };
    for (const Case& c : {Case{"com1", true}, Case{RadioLink(), true}, Case{home.Path() + "/nothing", false}}) {
        SCOPED_TRACE(c.port);
        startPort = c.port;
        QString told;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                told = box->text();
                box->accept();
            }
        });
        poll.start(10);
        RunProgram([&] {
            if (c.opens) {
                EXPECT_EQ(OpenCaption(), QString::fromUtf8("关闭串口"));
                EXPECT_EQ(Widget<QComboBox>(IDC_PORT)->currentText(), "COM1");
                EXPECT_TRUE(WaitUntil([&] { return LinkUp(); }, kLinkMs));
            } else {
                EXPECT_EQ(OpenCaption(), QString::fromUtf8("打开串口"));
            }
        });
        EXPECT_EQ(told.isEmpty(), c.opens) << told.toStdString();
        if (!c.opens) {
            EXPECT_TRUE(told.startsWith(QString::fromUtf8("此串口不可用\n"))) << told.toStdString();
        }
    }
}

// "关于…" names the program and its version, the data folder and the guide,
// and opens each; F1 opens the guide from anywhere in the dialog.
TEST_F(ViewMenu, AboutNamesTheVersionDataFolderAndGuideAndOpensThem)
{
    DesktopOpener desktop;
    RunProgram([&] {
        QDialog* about = nullptr;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!about) return;
            poll.stop();
            about->grab().save(QString::fromStdString(BuildDir() + "/k360-about.png"), "PNG");
            QStringList texts;
            for (QLabel* l : about->findChildren<QLabel*>())
                texts << l->text();
            const QString all = texts.join('|');
            EXPECT_TRUE(all.contains("K360 Config 1.")) << all.toStdString();
            EXPECT_TRUE(all.contains(QString::fromStdString(home.Path() + "/k360"))) << all.toStdString();
            EXPECT_TRUE(all.contains("README.zh-CN.md")) << all.toStdString();
            EXPECT_EQ(about->windowTitle(), QString::fromUtf8("关于"));
            for (QPushButton* b : about->findChildren<QPushButton*>())
                if (b->text() == QString::fromUtf8("打开文件夹") || b->text() == QString::fromUtf8("打开说明"))
                    b->click();
            about->accept();
        });
        poll.start(10);
        ChooseFromMenu(QString::fromUtf8("关于…"));
        ASSERT_NE(about, nullptr);
        ASSERT_EQ(desktop.opened.size(), 2) << desktop.opened.join('|').toStdString();
        EXPECT_TRUE(desktop.opened[0].startsWith(QString::fromStdString(home.Path() + "/k360")));
        EXPECT_TRUE(desktop.opened[1].endsWith("README.zh-CN.md"));
        EXPECT_TRUE(std::filesystem::exists(desktop.opened[1].toStdString()));

        QWidget* sendBox = host->Control(IDC_SEND_BOX);
        sendBox->setFocus();
        QTest::keyClick(sendBox, Qt::Key_F1);
        ASSERT_EQ(desktop.opened.size(), 3);
        EXPECT_EQ(desktop.opened[2], desktop.opened[1]);
    });
}

} // namespace

#include "view_menu_test.moc"
