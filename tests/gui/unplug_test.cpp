// A device that disappears while the program works with it: the real program
// on the Qt host, offscreen, with a pseudo-terminal linked as COM1 whose
// master side (the device) closes at some moment. Whatever the moment and
// however long the user takes to close the error box, the program never
// hangs, ends up closed with one click to reopen, and leaks nothing.
#include "program_session.h"

#include "app/resource.h"
#include "platform/encoding.h"
#include "platform/posix/errno_text.h"
#include "port_link.h"
#include "pty.h"
#include "radio_model.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <poll.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace
{

// Descriptors of terminals (the lines the program opens, the devices the
// test plays) and threads other than Qt's own pool, which comes and goes.
int TerminalsOpen()
{
    int n = 0;
    std::error_code ec;
    // Told by what each descriptor is (a character device: a terminal, a
    // hung-up one included), not by the name it was opened under.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        struct stat st {
        };
        n += fstat(std::atoi(entry.path().filename().c_str()), &st) == 0 && S_ISCHR(st.st_mode);
    }
    return n;
}

int ThreadsRunning()
{
    int n = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        n += name.rfind("Thread (pooled)", 0) != 0;
    }
    return n;
}

// Presses OK on every box `delayMs()` after it came up, and keeps its text.
class BoxDismisser
{
  public:
    explicit BoxDismisser(std::function<int()> delayMs) : m_delayMs(std::move(delayMs))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
        m_timer.start(1);
    }
    const std::vector<std::string>& Texts() const { return m_texts; }
    // The first box is saved as a picture just before it is dismissed.
    void SaveFirstAs(std::string path) { m_picture = std::move(path); }
    bool BoxUp() const { return QApplication::activeModalWidget() != nullptr; }

  private:
    void Look()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        auto [it, isNew] = m_seen.try_emplace(box, Seen{});
        if (isNew) {
            it->second.delayMs = m_delayMs();
            it->second.since.start();
            m_texts.push_back(box->text().toStdString());
            QObject::connect(box, &QObject::destroyed, &m_timer, [this, box] { m_seen.erase(box); });
        }
        if (it->second.since.elapsed() >= it->second.delayMs) {
            m_seen.erase(it);
            if (!m_picture.empty()) box->grab().save(QString::fromStdString(m_picture), "PNG");
            m_picture.clear();
            box->buttons().front()->click();
        }
    }

    struct Seen {
        int delayMs = 0;
        QElapsedTimer since;
    };
    std::function<int()> m_delayMs;
    QTimer m_timer;
    std::map<QMessageBox*, Seen> m_seen;
    std::vector<std::string> m_texts;
    std::string m_picture;
};

class Unplug : public ProgramSession
{
  protected:
    void Link(const std::string& device)
    {
        const std::string ports = home.Path() + "/k360/ports";
        std::filesystem::create_directories(ports);
        std::string error;
        ASSERT_TRUE(CreatePortLink(ports, 1, device, error)) << error;
    }
    std::string Toggle() { return Widget<QAbstractButton>(IDC_OPEN_CLOSE)->text().toStdString(); }
    bool Closed() { return Toggle() == "打开串口"; }
    bool AutoSendChecked() { return Widget<QCheckBox>(IDC_AUTO_SEND)->isChecked(); }
};

// Today's freeze: the device goes while link establishment runs (at 20 ms
// before its first step, at 1500 ms amid the baud scan) and the user takes
// 800 ms to close the box. The monitor thread tells of the loss and the port
// closes; or, when the scan's reopen comes first (the stop it signals wins
// over the loss), that reopen fails with its own box and the port stays open
// for the user to close, as after any failed reopen.
TEST_F(Unplug, TheDeviceGoingDuringLinkEstablishmentEndsClosedAfterOneBox)
{
    const std::string reopenFailed = "检测波特率时，打开串口失败";
    for (int unplugMs : {20, 1500}) {
        SCOPED_TRACE(unplugMs);
        // A new device under COM1: the port the last run remembered went with
        // its pty, and a start that finds another device there asks first.
        std::filesystem::remove(home.Path() + "/k360/settings.ini");
        Pty device;
        ASSERT_TRUE(device.Ok());
        Link(device.Name());
        std::vector<std::string> texts;
        bool closed = false;
        RunProgram([&] {
            BoxDismisser boxes([] { return 800; });
            if (unplugMs == 20) boxes.SaveFirstAs(BuildDir() + "/unplug_box.png");
            Click(IDC_OPEN_CLOSE);
            ASSERT_FALSE(Closed());
            QTimer::singleShot(unplugMs, [&] { device.HangUp(); });
            ASSERT_TRUE(WaitUntil(
                [&] {
                    return !boxes.Texts().empty() && !boxes.BoxUp() &&
                           (Closed() || boxes.Texts().back() == reopenFailed);
                },
                10000))
                << Toggle();
            // And it stays so: nothing more comes.
            QTest::qWait(300);
            closed = Closed();
            EXPECT_FALSE(AutoSendChecked());
            EXPECT_EQ(host->Control(IDC_PORT)->isEnabled(), closed);
            texts = boxes.Texts();
            if (closed) host->SaveScreenshot(BuildDir() + "/unplug_closed.png");
        });
        ASSERT_EQ(texts.size(), 1u) << ::testing::PrintToString(texts);
        if (!closed) {
            EXPECT_EQ(texts[0], reopenFailed);
            continue;
        }
        EXPECT_EQ(texts[0].rfind("WARNING:  WaitCommEvent() Failed with the following error: \n", 0), 0u);
        EXPECT_NE(texts[0].find(Cp936ToUtf8(ErrnoText(EIO))), std::string::npos);
    }
}

// The radio at the device's end of a pseudo-terminal, answering at its own
// rate, until the device goes at a chosen moment.
class RadioOnPty
{
  public:
    ~RadioOnPty() { Unplug(); }
    const std::string& Path() const { return m_pty.Name(); }
    bool Ok() const { return m_pty.Ok(); }

    void UnplugAfter(int ms)
    {
        m_thread = std::thread([this, ms] { Serve(ms); });
    }
    void Unplug()
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        m_pty.HangUp();
    }

  private:
    static int Baud(speed_t speed) { return speed == B19200 ? 19200 : speed == B38400 ? 38400 : 9600; }
    void Serve(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!m_stop && std::chrono::steady_clock::now() < end) {
            pollfd p = {m_pty.Master(), POLLIN, 0};
            if (poll(&p, 1, 1) <= 0) continue;
            const std::vector<uint8_t> request = m_pty.TakeAvailable();
            if (request.empty()) continue;
            // Written once: a reply the program's end cannot take now (it is
            // being reopened) is lost, as on a real line.
            for (const RadioModel::Reply& reply : m_model.Receive(request, Baud(m_pty.Speed())))
                [[maybe_unused]] ssize_t n = write(m_pty.Master(), reply.bytes.data(), reply.bytes.size());
        }
        m_pty.HangUp();
    }

    Pty m_pty;
    RadioModel m_model;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The device goes amid a flood the program is showing, while the monitor
// thread hands batches over one ahead of the one being handled: the port
// ends closed, nothing hangs, and what the flood started is all gone.
TEST_F(Unplug, TheDeviceGoingAmidAFloodEndsClosedWithoutAHangOrALeak)
{
    Pty device;
    ASSERT_TRUE(device.Ok());
    Link(device.Name());
    std::atomic<bool> linked{false}, gone{false};
    // The radio answers until the link is up, then the line floods for a
    // while and the device is pulled in the middle of it.
    std::thread radio([&] {
        RadioModel model;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!linked && std::chrono::steady_clock::now() < limit) {
            pollfd p = {device.Master(), POLLIN, 0};
            if (poll(&p, 1, 1) <= 0) continue;
            for (const RadioModel::Reply& reply : model.Receive(device.TakeAvailable(), 9600))
                [[maybe_unused]] ssize_t n = write(device.Master(), reply.bytes.data(), reply.bytes.size());
        }
        const std::vector<uint8_t> chunk(4096, 0x41);
        const auto pull = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < pull) {
            pollfd p = {device.Master(), POLLOUT, 0};
            if (poll(&p, 1, 5) > 0) [[maybe_unused]]
                ssize_t n = write(device.Master(), chunk.data(), chunk.size());
        }
        device.HangUp();
        gone = true;
    });
    bool ended = false;
    int fds = 0, tasks = 0;
    RunProgram([&] {
        fds = TerminalsOpen();
        tasks = ThreadsRunning();
        BoxDismisser boxes([] { return 100; });
        Widget<QCheckBox>(IDC_TEXT_DISPLAY)->setChecked(false);
        Click(IDC_OPEN_CLOSE);
        linked = WaitUntil([&] { return host->Control(IDC_READ)->isEnabled(); }, 20000);
        ended = WaitUntil([&] { return gone.load() && !boxes.BoxUp() && Closed(); }, 20000);
        linked = true;
        if (!Closed()) Click(IDC_OPEN_CLOSE);
        radio.join();
        // Less the device's end and the radio's thread, which the test itself ends.
        WaitUntil([&] { return ThreadsRunning() <= tasks - 1; }, 5000);
        EXPECT_EQ(TerminalsOpen(), fds - 1);
        EXPECT_EQ(ThreadsRunning(), tasks - 1);
        EXPECT_FALSE(host->GetWindowText(IDC_RX_VIEW).bytes().empty()) << "the flood was shown";
    });
    if (radio.joinable()) radio.join();
    EXPECT_TRUE(ended) << "the port did not end closed";
}

// Cycles of open, link, read and programming on compressed time (200 times
// faster: a 500 ms reply window is 2.5 ms), the device pulled at a random
// moment and every box closed after a random 0 to 1 s, compressed alike.
// Each shard runs its cycles in a process of its own.
class UnplugStress : public Unplug, public ::testing::WithParamInterface<int>
{
};

TEST_P(UnplugStress, EveryCycleEndsClosedWithoutAHangOrALeak)
{
    constexpr int kCycles = 250;
    constexpr unsigned kScale = 200;
    std::mt19937 random(static_cast<unsigned>(GetParam()) * 7919u + 1u);
    auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    host->SetTimeScale(kScale);

    auto radio = std::make_unique<RadioOnPty>();
    ASSERT_TRUE(radio->Ok());
    Link(radio->Path());
    int fds = 0, tasks = 0, stuck = -1;
    RunProgram([&] {
        BoxDismisser boxes([&] { return between(0, 1000) / static_cast<int>(kScale); });
        for (int k = 0; k < 8; ++k)
            Widget<QLineEdit>(IDC_FREQ1 + k)->setText(QString::number(451.0 + 2 * k, 'f', 4));
        for (int cycle = 0; cycle <= kCycles && stuck < 0; ++cycle) {
            if (cycle == 1) {
                // Counted after one cycle, once what starts on first use is
                // there, and once the first cycle's monitor thread has ended.
                WaitUntil([] { return ThreadsRunning() == 1; }, 5000);
                fds = TerminalsOpen();
                tasks = ThreadsRunning();
            }
            // Link (about 11 ms here), read (10 ms) and programming (25 ms):
            // the device goes at any moment of them.
            radio->UnplugAfter(between(0, 50));
            Click(IDC_OPEN_CLOSE);
            bool read = false, programmed = false;
            const size_t boxesBefore = boxes.Texts().size();
            const bool ended = WaitUntil(
                [&] {
                    if (!read && host->Control(IDC_READ)->isEnabled() && !boxes.BoxUp()) {
                        read = true;
                        QTest::mouseClick(host->Control(IDC_READ), Qt::LeftButton);
                    } else if (read && !programmed && !boxes.BoxUp() && between(0, 9) == 0) {
                        programmed = true;
                        QTest::mouseClick(host->Control(IDC_SET), Qt::LeftButton);
                    }
                    // Closed, or left open after a reopen of the scan failed
                    // (the user closes the port to start again).
                    const bool reopenFailed = boxes.Texts().size() > boxesBefore &&
                                              boxes.Texts().back() == "检测波特率时，打开串口失败";
                    return !boxes.BoxUp() && (Closed() || reopenFailed);
                },
                10000);
            if (!ended) {
                stuck = cycle;
                std::string all;
                for (size_t i = boxesBefore; i < boxes.Texts().size(); ++i)
                    all += "[" + boxes.Texts()[i] + "]";
                ADD_FAILURE() << Toggle() << " boxes " << all;
            }
            if (!Closed()) Click(IDC_OPEN_CLOSE);
            radio = std::make_unique<RadioOnPty>();
            Link(radio->Path());
        }
        // The last monitor thread ends after its last box.
        WaitUntil([&] { return ThreadsRunning() <= tasks; }, 5000);
        EXPECT_EQ(TerminalsOpen(), fds);
        EXPECT_EQ(ThreadsRunning(), tasks);
    });
    EXPECT_EQ(stuck, -1) << "cycle " << stuck << " did not end closed";
}

INSTANTIATE_TEST_SUITE_P(Shards, UnplugStress, ::testing::Range(0, 4));

} // namespace
