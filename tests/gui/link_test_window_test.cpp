// The link test window, offscreen, against k360sim --pair (COM1 is radio A,
// COM2 radio B): reached from the receive view's menu as a user reaches it,
// and on its own for a pair that cannot hear each other.
#include "program_session.h"

#include "app/resource.h"
#include "qt/link_test_window.h"
#include "sim_process.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

#include <memory>

namespace
{

constexpr int kLinkMs = 15000;
constexpr int kTestMs = 30000;

class LinkTestWindowTest : public ProgramSession
{
  protected:
    void StartPair(std::vector<std::string> options = {})
    {
        options.insert(options.begin(), {"--pair", "1,2", "--quiet"});
        pair = std::make_unique<SimProcess>(options, home.Path());
        ASSERT_TRUE(pair->Running()) << pair->Error();
    }
    // Picks `choice` from the receive view's menu, as a right click shows it.
    void ChooseFromMenu(const QString& choice)
    {
        auto* view = qobject_cast<QAbstractScrollArea*>(host->Control(IDC_RX_VIEW));
        ASSERT_NE(view, nullptr);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible()) return;
            poll.stop();
            QAction* chosen = nullptr;
            for (QAction* a : menu->actions())
                if (a->text() == choice) chosen = a;
            menu->close();
            EXPECT_NE(chosen, nullptr) << choice.toStdString();
            if (chosen) chosen->trigger();
        });
        poll.start(10);
        const QPoint at(20, 20);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view->viewport(), &click);
        WaitUntil([] { return false; }, 50);
    }
    // Runs `body` on the next modal window of type W once it is up.
    template <class W> std::unique_ptr<QTimer> OnNextModal(std::function<void(W&)> body)
    {
        auto poll = std::make_unique<QTimer>();
        QObject::connect(poll.get(), &QTimer::timeout, [timer = poll.get(), body] {
            auto* window = qobject_cast<W*>(QApplication::activeModalWidget());
            if (!window) return;
            timer->stop();
            body(*window);
        });
        poll->start(10);
        return poll;
    }
    void SelectCom1()
    {
        auto* ports = Widget<QComboBox>(IDC_PORT);
        ASSERT_NE(ports, nullptr);
        ports->setCurrentIndex(ports->findText("COM1"));
    }

    std::unique_ptr<SimProcess> pair;
};

template <class W> W* Child(QWidget& window, const char* name)
{
    W* w = window.findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// While the dialog holds radio A's port the window does not open: the user
// is asked to close it. Closed, the window tests A to B and back over a clean
// air: every frame arrives, nothing is lost, and the result line is copied.
TEST_F(LinkTestWindowTest, ACleanLinkReceivesEveryFrameSentBothWays)
{
    StartPair();
    RunProgram([&] {
        SelectCom1();
        Click(IDC_OPEN_CLOSE);
        ASSERT_TRUE(WaitUntil([&] { return host->Control(IDC_READ)->isEnabled(); }, kLinkMs));
        QString told;
        auto box = OnNextModal<QMessageBox>([&](QMessageBox& b) {
            told = b.text();
            b.accept();
        });
        ChooseFromMenu(QString::fromUtf8("链路测试…"));
        ASSERT_TRUE(WaitUntil([&] { return !told.isEmpty(); }));
        EXPECT_TRUE(told.contains(QString::fromUtf8("请先关闭串口 COM1"))) << told.toStdString();
        Click(IDC_OPEN_CLOSE);

        bool ran = false;
        auto window = OnNextModal<LinkTestWindow>([&](LinkTestWindow& w) {
            EXPECT_EQ(w.windowTitle(), QString::fromUtf8("链路测试"));
            EXPECT_EQ(w.palette().color(QPalette::Window), QColor(28, 173, 176));
            EXPECT_EQ(Child<QComboBox>(w, "portB")->currentText(), "COM2");
            Child<QSpinBox>(w, "count")->setValue(20);
            Child<QSpinBox>(w, "interval")->setValue(40);
            Child<QCheckBox>(w, "both")->setChecked(true);
            Child<QPushButton>(w, "start")->click();
            EXPECT_TRUE(w.Running());
            ASSERT_TRUE(WaitUntil([&] { return !w.ResultLine().isEmpty(); }, kTestMs));
            const std::string line = w.ResultLine().toStdString();
            for (const char* want : {"linktest COM1->COM2 sent=20 received=20 lost=0 corrupted=0",
                                     "; COM2->COM1 sent=20 received=20 lost=0 corrupted=0"})
                EXPECT_NE(line.find(want), std::string::npos) << line;
            EXPECT_TRUE(Child<QLabel>(w, "countsAB")->text().contains(QString::fromUtf8("已收 20")));
            EXPECT_EQ(Child<QLabel>(w, "status")->text(), QString::fromUtf8("测试完成"));
            Child<QPushButton>(w, "copy")->click();
            EXPECT_EQ(QGuiApplication::clipboard()->text(), w.ResultLine());
            w.grab().save(QString::fromStdString(BuildDir() + "/k360-linktest.png"), "PNG");
            ran = true;
            w.reject();
        });
        ChooseFromMenu(QString::fromUtf8("链路测试…"));
        EXPECT_TRUE(ran);
    });
}

// Radio B on another channel: refused before a frame is sent, both frequencies named.
TEST_F(LinkTestWindowTest, APairOnDifferentFrequenciesIsRefusedWithNothingOnTheAir)
{
    StartPair({"--b-channel", "2"});
    LinkTestWindow window(LinkTestStart{"COM1", {"COM2"}});
    window.show();
    Child<QPushButton>(window, "start")->click();
    ASSERT_TRUE(WaitUntil([&] { return !window.Running(); }, kTestMs));
    const std::string status = Child<QLabel>(window, "status")->text().toStdString();
    EXPECT_NE(status.find("两台电台无法互通"), std::string::npos) << status;
    EXPECT_NE(status.find("COM1 is on 463.1250 MHz, COM2 on 464.1250 MHz"), std::string::npos) << status;
    EXPECT_TRUE(window.ResultLine().isEmpty());
    pair->Stop();
    for (const char* direction : {"air A->B: bursts=0", "air B->A: bursts=0"})
        EXPECT_NE(pair->Trace().find(direction), std::string::npos) << pair->Trace();
}

} // namespace
