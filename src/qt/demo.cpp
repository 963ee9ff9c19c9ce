#include "qt/demo.h"

#include "app/resource.h"
#include "platform/encoding.h"
#include "qt/qt_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QtGlobal>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The frequencies the demo programs: the two ends of the range, values on the
// 25 kHz grid, and one (463.13) that the program snaps down to 463.125.
const char* const kDemoFrequencies[8] = {"450.0000", "452.5000", "455.1250", "458.0000",
                                         "460.5000", "463.13",   "466.6250", "470.0000"};

// A poll of a condition every 100 ms of real time, up to a limit.
constexpr int kPollMs = 100;
constexpr int kLinkLimitMs = 20000;  // three scans and three link attempts at worst: about 12 s
constexpr int kChainLimitMs = 10000; // read about 2 s, programming about 5 s

class Demo
{
  public:
    explicit Demo(QtHost& host) : m_host(host) {}

    void Begin()
    {
        Say("the dialog is up; opening COM1");
        // Keep the whole log in view: auto clear would empty it past 20 lines.
        if (auto* box = qobject_cast<QAbstractButton*>(m_host.Control(IDC_AUTO_CLEAR));
            box && box->isChecked())
            box->click();
        if (!SelectPort("COM1")) return Finish("COM1 is not in the port list: nothing linked as COM1");
        Click(IDC_OPEN_CLOSE);
        m_marks = CountOf({"电台连通", "电台连接失败"});
        WaitFor(
            [this] {
                return CountOf({"电台连通", "电台连接失败"}) > m_marks;
            },
            kLinkLimitMs, [this] { AfterLink(); }, "the link check did not end");
    }

  private:
    void AfterLink()
    {
        Shot(1, "link");
        if (!Enabled(IDC_READ)) return Finish("the radio did not answer the link check");
        Say("link up; reading the radio's settings");
        Click(IDC_READ);
        WaitForChainEnd([this] { AfterRead(); });
    }

    void AfterRead()
    {
        Shot(2, "read");
        Say("programming eight frequencies");
        for (int k = 0; k < 8; ++k)
            Type(IDC_FREQ1 + k, kDemoFrequencies[k]);
        Click(IDC_SET);
        WaitForChainEnd([this] { AfterProgram(); });
    }

    void AfterProgram()
    {
        Shot(3, "program");
        Finish("");
    }

    // Reading and programming both end with the air-baud read: one of its
    // three outcome lines appears once more.
    void WaitForChainEnd(std::function<void()> next)
    {
        m_marks = ChainEnds();
        WaitFor([this] { return ChainEnds() > m_marks; }, kChainLimitMs, std::move(next),
                "the radio procedure did not end");
    }
    int ChainEnds() const { return CountOf({"空中波特率为", "超时错误"}); }

    void WaitFor(std::function<bool()> done, int limitMs, std::function<void()> next, const char* failure)
    {
        m_done = std::move(done);
        m_next = std::move(next);
        m_failure = failure;
        m_limitMs = limitMs;
        m_clock.start();
        if (m_poll == nullptr) {
            m_poll = new QTimer(m_host.Window()); // goes with the window
            QObject::connect(m_poll, &QTimer::timeout, [this] { Tick(); });
        }
        m_poll->start(kPollMs);
    }

    void Tick()
    {
        DismissBox();
        if (m_done()) {
            m_poll->stop();
            std::function<void()> next = std::move(m_next);
            next(); // may arm the next wait
        } else if (m_clock.elapsed() > m_limitMs) {
            m_poll->stop();
            Finish(m_failure);
        }
    }

    // A message box stops a user until it is read: print it, then press OK.
    void DismissBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        Say("message box: " + box->text().toStdString());
        box->accept();
    }

    bool SelectPort(const char* name)
    {
        auto* combo = qobject_cast<QComboBox*>(m_host.Control(IDC_PORT));
        if (combo == nullptr) return false;
        const int index = combo->findText(QString::fromLatin1(name));
        if (index < 0) return false;
        combo->setCurrentIndex(index);
        return true;
    }

    void Click(int id)
    {
        if (auto* button = qobject_cast<QAbstractButton*>(m_host.Control(id))) button->click();
    }

    void Type(int id, const char* text)
    {
        auto* edit = qobject_cast<QLineEdit*>(m_host.Control(id));
        if (edit == nullptr) return;
        edit->setFocus();
        edit->selectAll();
        edit->insert(QString::fromUtf8(text));
    }

    bool Enabled(int id) const
    {
        QWidget* w = m_host.Control(id);
        return w != nullptr && w->isEnabled();
    }

    std::string ViewUtf8() const { return Cp936ToUtf8(m_host.GetWindowText(IDC_RX_VIEW).bytes()); }

    int CountOf(std::initializer_list<const char*> needles) const
    {
        const std::string view = ViewUtf8();
        int n = 0;
        for (const char* needle : needles)
            for (size_t at = view.find(needle); at != std::string::npos; at = view.find(needle, at + 1))
                ++n;
        return n;
    }

    void Shot(int n, const char* stage)
    {
        const std::string path = QCoreApplication::applicationDirPath().toStdString() + "/k360-demo-" +
                                 std::to_string(n) + "-" + stage + ".png";
        if (m_host.SaveScreenshot(path))
            Say("screenshot: " + path);
        else
            Say("could not save the screenshot to " + path);
    }

    void Finish(const std::string& failure)
    {
        std::string view = ViewUtf8();
        // The view keeps the platform's CR LF line ends; a terminal wants LF.
        for (size_t at; (at = view.find("\r\n")) != std::string::npos;)
            view.erase(at, 1);
        std::printf("---- receive view ----\n%s\n----------------------\n", view.c_str());
        if (failure.empty())
            Say("done: link up, settings read, eight frequencies programmed");
        else
            Say("stopped: " + failure);
        std::fflush(stdout);
        m_host.CloseWindow();
    }

    static void Say(const std::string& line)
    {
        std::printf("demo: %s\n", line.c_str());
        std::fflush(stdout);
    }

    QtHost& m_host;
    int m_marks = 0;
    QTimer* m_poll = nullptr;
    QElapsedTimer m_clock;
    int m_limitMs = 0;
    std::function<bool()> m_done;
    std::function<void()> m_next;
    const char* m_failure = "";
};

std::unique_ptr<Demo> g_demo;

} // namespace

bool DemoRequested()
{
    return qEnvironmentVariable("K360_DEMO") == QLatin1String("1");
}

void StartDemo(QtHost& host)
{
    g_demo = std::make_unique<Demo>(host);
    g_demo->Begin();
}
