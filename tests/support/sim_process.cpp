/*
 * Starts the simulator as a child process and collects its output through two pipes. The
 * constructor reads one line from the child's stdout as the path to open and keeps the stderr
 * pipe, which Drain empties into m_trace whenever the trace is asked for. Stop signals the child,
 * reaps it and then drains what is left.
 */
#include "sim_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

std::string SimProcess::Program()
{
    const char* env = std::getenv("K360_BUILD_DIR");
    if (env != nullptr && env[0] != '\0') return std::string(env) + "/k360sim";
    // Test programs live in <build>/tests/.
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Two levels up from the test program: /b/tests/x gives /b/k360sim.
    return (self.parent_path().parent_path() / "k360sim").string();
}

ExecCommand::ExecCommand(const std::string& program, const std::vector<std::string>& args,
                         const std::string& configHome)
{
    // Every text first, the pointers to them once no text moves any more.
    m_text.push_back(program);
    m_text.insert(m_text.end(), args.begin(), args.end());
    const size_t argc = m_text.size();
    m_text.push_back("XDG_CONFIG_HOME=" + configHome);
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0) m_text.emplace_back(*e);
    // The first argc texts are the program and its arguments; the rest are environment entries.
    for (size_t i = 0; i < m_text.size(); ++i)
        (i < argc ? m_argv : m_envp).push_back(m_text[i].data());
    m_argv.push_back(nullptr);
    m_envp.push_back(nullptr);
}

SimProcess::SimProcess(const std::vector<std::string>& args, const std::string& configHome)
{
    const std::string program = Program();
    if (access(program.c_str(), X_OK) != 0) {
        m_error = program + ": " + std::strerror(errno);
        return;
    }
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        m_error = std::strerror(errno);
        return;
    }
    if (pipe2(err, O_CLOEXEC) != 0) {
        m_error = std::strerror(errno);
        close(out[0]);
        close(out[1]);
        return;
    }
    ExecCommand command(program, args, configHome);

    const pid_t pid = fork();
    if (pid == 0) {
        // dup2 clears close-on-exec on the copies, so of the four pipe ends only descriptors 1 and
        // 2 survive execve.
        dup2(out[1], 1);
        dup2(err[1], 2);
        execve(program.c_str(), command.Argv(), command.Envp());
        _exit(127);
    }
    // While the parent held a write end, its reads would never see end of file after the child
    // exits.
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        m_error = std::strerror(errno);
        close(out[0]);
        close(err[0]);
        return;
    }
    m_pid = pid;
    m_stderr = err[0];
    fcntl(m_stderr, F_SETFL, O_NONBLOCK);
    // The first line on stdout is what to open; any link exists by then.
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        m_path += c;
    close(out[0]);
    if (m_path.empty()) {
        // Stop comes first because it drains stderr, and the message below quotes that text.
        Stop();
        m_error = "k360sim did not start: " + m_trace;
    }
}

SimProcess::~SimProcess()
{
    Stop();
    if (m_stderr >= 0) close(m_stderr);
}

int SimProcess::Stop(int signal)
{
    // kill with pid -1 or 0 would signal whole groups of processes.
    if (m_pid <= 0) return -1;
    kill(m_pid, signal);
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    Drain(true);
    return status;
}

const std::string& SimProcess::Trace()
{
    Drain(false);
    return m_trace;
}

void SimProcess::Drain(bool toTheEnd)
{
    if (m_stderr < 0) return;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(m_stderr, buf, sizeof buf);
        if (n > 0) {
            m_trace.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The pipe is empty but a writer still holds it: wait up to 1000 ms for more output or a
        // hang-up.
        if (n < 0 && errno == EAGAIN && toTheEnd) {
            pollfd p{m_stderr, POLLIN, 0};
            if (poll(&p, 1, 1000) > 0) continue;
        }
        return;
    }
}
