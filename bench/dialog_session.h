// The real program for the benchmarks: the dialog on the Qt host, offscreen,
// with COM1 linked to a pseudo-terminal whose master side the benchmark
// plays. Open() clicks the open button while the radio model answers on the
// line, and returns once the link is up.
#pragma once

#include "app/resource.h"
#include "data_folder.h"
#include "port_link.h"
#include "pty.h"
#include "qt/qt_host.h"
#include "radio_model.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

namespace bench
{

[[noreturn]] inline void Fail(const char* benchmark, const char* what)
{
    std::fprintf(stderr, "%s benchmark: %s\n", benchmark, what);
    std::exit(1);
}

// The event loop runs until done() holds, looked at every everyMs (rarely
// enough not to count in the program's figures); false after limitMs.
inline bool RunUntil(const std::function<bool()>& done, int limitMs, int everyMs = 5)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        QEventLoop loop;
        QTimer::singleShot(everyMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The radio's answers during link establishment, until destroyed.
class RadioAnswers
{
  public:
    explicit RadioAnswers(Pty& pty) : m_pty(pty), m_thread([this] { Serve(); }) {}
    ~RadioAnswers()
    {
        m_stop = true;
        m_thread.join();
    }

  private:
    void Serve()
    {
        RadioModel model;
        while (!m_stop) {
            pollfd p = {m_pty.Master(), POLLIN, 0};
            if (poll(&p, 1, 5) <= 0) continue;
            const std::vector<uint8_t> request = m_pty.TakeAvailable();
            for (const RadioModel::Reply& reply : model.Receive(request, 9600))
                m_pty.Send(reply.bytes);
        }
    }
    Pty& m_pty;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A data folder of its own (PrivateDataFolder) with COM1 linked to the pty.
class ProgramFolder
{
  public:
    ProgramFolder(const char* benchmark, Pty& pty)
    {
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (!pty.Ok()) Fail(benchmark, "no pseudo-terminal");
        std::string error;
        const std::string ports = m_folder.Path() + "/k360/ports";
        std::filesystem::create_directories(ports);
        // The pty's own name dies with the benchmark: never the
        // pseudo-terminal's number, which another program may be given next.
        if (!CreatePortLink(ports, 1, pty.Name(), error)) Fail(benchmark, error.c_str());
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

  private:
    const PrivateDataFolder m_folder;
};

inline void Click(const char* benchmark, QtHost& host, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(host.Control(id));
    if (!button) Fail(benchmark, "a button is missing");
    button->click();
}

// Opens COM1 and waits until the radio's link is up.
inline void OpenWithLink(const char* benchmark, QtHost& host, Pty& pty)
{
    RadioAnswers radio(pty);
    Click(benchmark, host, IDC_OPEN_CLOSE);
    if (!RunUntil([&] { return host.IsWindowEnabled(IDC_READ); }, 20000)) Fail(benchmark, "the link did not come up");
}

} // namespace bench
