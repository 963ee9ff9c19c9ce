#include "app/demo_sequence.h"

#include "app/resource.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace
{

// The frequencies the demo programs: inside the supplied antenna's band
// (463 MHz +- 1.5 MHz), on the 25 kHz grid but one (463.13), which the
// program snaps down to 463.125.
const char* const kDemoFrequencies[8] = {"461.6250", "462.0000", "462.3750", "462.7500",
                                         "463.0000", "463.13",   "463.8750", "464.3750"};

// A poll of a condition every 100 ms of real time, up to a limit.
constexpr unsigned kPollMs = 100;
constexpr int kLinkLimitMs = 20000;  // three scans and three link attempts at worst: about 12 s
constexpr int kChainLimitMs = 10000; // read about 2 s, programming about 5 s

using Clock = std::chrono::steady_clock;

class Demo
{
  public:
    explicit Demo(std::unique_ptr<DemoDriver> driver) : m_ui(std::move(driver)) {}

    void Begin()
    {
        const std::string port = m_ui->RadioPort();
        Say("the dialog is up; opening " + port + ", the simulated radio");
        // Keep the whole log in view: auto clear would empty it past 20 lines.
        if (m_ui->Checked(IDC_AUTO_CLEAR)) m_ui->Click(IDC_AUTO_CLEAR);
        if (!m_ui->SelectPort(port)) return Finish(port + " is not in the port list");
        m_marks = CountOf({"电台连通", "电台连接失败"});
        // Polling before the click: a box the opening shows (a port that
        // cannot be used) holds the click until the poll presses its OK.
        WaitFor(
            [this] {
                return CountOf({"电台连通", "电台连接失败"}) > m_marks;
            },
            kLinkLimitMs, [this] { AfterLink(); }, "the link check did not end");
        m_boxSeen.clear();
        m_ui->Click(IDC_OPEN_CLOSE);
        if (!m_boxSeen.empty() && !m_ui->Enabled(IDC_READ)) {
            m_ui->StopTicks();
            Finish(port + " could not be opened: " + m_boxSeen);
        }
    }

    bool Succeeded() const { return m_succeeded; }

  private:
    void AfterLink()
    {
        Shot(1, "link");
        if (!m_ui->Enabled(IDC_READ)) return Finish("the radio did not answer the link check");
        Say("link up; reading the radio's settings");
        m_ui->Click(IDC_READ);
        WaitForChainEnd([this] { AfterRead(); });
    }

    void AfterRead()
    {
        Shot(2, "read");
        Say("programming eight frequencies");
        for (int k = 0; k < 8; ++k)
            m_ui->Type(IDC_FREQ1 + k, kDemoFrequencies[k]);
        m_ui->Click(IDC_SET);
        WaitForChainEnd([this] { AfterProgram(); });
    }

    void AfterProgram()
    {
        Shot(3, "program");
        Finish("");
    }

    // Reading and programming both end with the air-baud read: one of its
    // outcome lines appears once more.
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
        m_deadline = Clock::now() + std::chrono::milliseconds(limitMs);
        m_ui->Every(kPollMs, [this] { Tick(); });
    }

    void Tick()
    {
        // A message box stops a user until it is read: print it, then press OK.
        const std::string box = m_ui->DismissBox();
        if (!box.empty()) {
            Say("message box: " + box);
            m_boxSeen = box;
        }
        if (m_done()) {
            m_ui->StopTicks();
            std::function<void()> next = std::move(m_next);
            next(); // may arm the next wait
        } else if (Clock::now() > m_deadline) {
            m_ui->StopTicks();
            Finish(m_failure);
        }
    }

    int CountOf(std::initializer_list<const char*> needles) const
    {
        const std::string view = m_ui->ViewUtf8();
        int n = 0;
        for (const char* needle : needles)
            for (size_t at = view.find(needle); at != std::string::npos; at = view.find(needle, at + 1))
                ++n;
        return n;
    }

    void Shot(int n, const char* stage)
    {
        const std::string path =
            m_ui->ShotFolder() + "/k360-demo-" + std::to_string(n) + "-" + stage + ".png";
        if (m_ui->SaveShot(path))
            Say("screenshot: " + path);
        else
            Say("could not save the screenshot to " + path);
    }

    void Finish(const std::string& failure)
    {
        std::string view = m_ui->ViewUtf8();
        // The view keeps the platform's CR LF line ends; a terminal wants LF.
        for (size_t at; (at = view.find("\r\n")) != std::string::npos;)
            view.erase(at, 1);
        std::printf("---- receive view ----\n%s\n----------------------\n", view.c_str());
        m_succeeded = failure.empty();
        if (m_succeeded)
            Say("done: link up, settings read, eight frequencies programmed");
        else
            Say("stopped: " + failure);
        std::fflush(stdout);
        m_ui->Close();
    }

    static void Say(const std::string& line)
    {
        std::printf("demo: %s\n", line.c_str());
        std::fflush(stdout);
    }

    std::unique_ptr<DemoDriver> m_ui;
    int m_marks = 0;
    Clock::time_point m_deadline;
    std::function<bool()> m_done;
    std::function<void()> m_next;
    const char* m_failure = "";
    std::string m_boxSeen; // the last box pressed away
    bool m_succeeded = false;
};

std::unique_ptr<Demo> g_demo;

} // namespace

bool DemoRequested()
{
    const char* demo = std::getenv("K360_DEMO");
    return demo != nullptr && std::strcmp(demo, "1") == 0;
}

void StartDemo(std::unique_ptr<DemoDriver> driver)
{
    g_demo = std::make_unique<Demo>(std::move(driver));
    g_demo->Begin();
}

bool DemoSucceeded()
{
    return g_demo != nullptr && g_demo->Succeeded();
}
