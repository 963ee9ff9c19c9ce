// An X server of the benchmark's own: Xvfb on a display number it picks
// itself (-displayfd), so the program draws as it does on a desktop and the
// server's CPU for that drawing can be counted. Without Xvfb (or with
// K360_BENCH_OFFSCREEN set) the program draws offscreen and there is no
// server to count; Running() says which.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench
{

class XServer
{
  public:
    // Call before the QApplication is made: it sets DISPLAY and the platform.
    XServer()
    {
        if (std::getenv("K360_BENCH_OFFSCREEN") == nullptr) Start();
        if (!Running()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    ~XServer()
    {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Running() const { return m_pid > 0; }
    const char* Name() const { return Running() ? "xvfb" : "offscreen"; }

    // The server's CPU time so far, in seconds: the scheduler's own count in
    // nanoseconds where there is one (/proc/PID/schedstat), else user and
    // system time from /proc/PID/stat, in clock ticks.
    double CpuSeconds() const
    {
        if (!Running()) return 0;
        const std::string proc = "/proc/" + std::to_string(m_pid);
        std::ifstream schedstat(proc + "/schedstat");
        unsigned long long ns = 0;
        if (schedstat >> ns) return double(ns) / 1e9;
        std::ifstream stat(proc + "/stat");
        std::string line;
        std::getline(stat, line);
        // Fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        std::string field;
        unsigned long long utime = 0, stime = 0;
        for (int n = 3; n <= 15 && rest >> field; ++n) {
            if (n == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
            if (n == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
        }
        return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
    }

  private:
    void Start()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The write end as descriptor 3 of the server, where it writes its display number.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>("Xvfb"),   const_cast<char*>("-displayfd"), const_cast<char*>("3"),
                        const_cast<char*>("-screen"), const_cast<char*>("0"),          const_cast<char*>("1280x1024x24"),
                        const_cast<char*>("-nolisten"), const_cast<char*>("tcp"),     nullptr};
        pid_t pid = -1;
        const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string display;
        if (spawned == 0) {
            // The number comes once the server takes connections.
            pollfd p = {fds[0], POLLIN, 0};
            char buffer[32];
            while (poll(&p, 1, 10000) > 0) {
                const ssize_t n = read(fds[0], buffer, sizeof buffer);
                if (n <= 0) break;
                display.append(buffer, size_t(n));
                if (display.find('\n') != std::string::npos) break;
            }
        }
        close(fds[0]);
        if (spawned != 0) return;
        while (!display.empty() && (display.back() == '\n' || display.back() == ' '))
            display.pop_back();
        if (display.empty()) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            return;
        }
        m_pid = pid;
        setenv("DISPLAY", (":" + display).c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }

    pid_t m_pid = -1;
};

} // namespace bench
