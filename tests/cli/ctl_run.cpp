/*
 * Runs k360ctl as a child process with its output in files, so a test can read what it printed
 * while it runs or after its end. StartCtl writes the input, forks and fills a CtlChild; FinishCtl
 * signals it if asked, waits, and turns status and files into a CtlRun. EndsWithin may reap the
 * child in between and leaves the status in the CtlChild, where FinishCtl takes it up instead of
 * waiting again.
 */
#include "ctl_run.h"

#include "sim_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

std::string BuildDir()
{
    const char* env = std::getenv("K360_BUILD_DIR");
    if (env != nullptr && env[0] != '\0') return env;
    std::error_code ec;
    // The test program lies one folder below the build folder: /b/tests/t gives /b/tests, then /b.
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path().string();
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

std::string CtlProgram()
{
    return BuildDir() + "/k360ctl";
}

std::string NewConfigHome()
{
    const std::string base = BuildDir() + "/test-data";
    std::filesystem::create_directories(base);
    std::string pattern = base + "/cli-XXXXXX";
    // mkdtemp fills in the six X in place, so pattern is then the new folder's path; an empty
    // result tells the failure.
    if (mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

CtlRun RunCtl(const std::vector<std::string>& args, const std::string& configHome, const std::string& input)
{
    CtlChild child = StartCtl(args, configHome, input);
    return FinishCtl(child);
}

bool EndsWithin(CtlChild& child, int ms)
{
    for (int waited = 0; waited <= ms; waited += 10) {
        int status = 0;
        if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
            child.exitStatus = status;
            return true;
        }
        usleep(10000); // bounds the wait, times nothing
    }
    return false;
}

std::string CtlChild::OutSoFar() const
{
    return Slurp(outPath);
}

CtlChild StartCtl(const std::vector<std::string>& args, const std::string& configHome,
                  const std::string& input, bool keepInputOpen)
{
    CtlChild child;
    static int counter = 0;
    // Runs that share a configuration home get files of their own: run1, run2 and so on.
    const std::string stem = configHome + "/run" + std::to_string(++counter);
    const std::string inPath = stem + ".in", outPath = stem + ".out", errPath = stem + ".err";
    std::ofstream(inPath, std::ios::binary) << input;

    const std::string program = CtlProgram();
    ExecCommand command(program, args, configHome);
    int pipeEnds[2] = {-1, -1};
    // The child's copy of the write end closes at the exec; otherwise it would hold its own input
    // open and never read an end of file.
    if (keepInputOpen && pipe2(pipeEnds, O_CLOEXEC) != 0) return child;

    const pid_t pid = fork();
    if (pid == 0) {
        const int in = keepInputOpen ? pipeEnds[0] : open(inPath.c_str(), O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execve(program.c_str(), command.Argv(), command.Envp());
        _exit(127);
    }
    if (keepInputOpen) {
        close(pipeEnds[0]);
        if (write(pipeEnds[1], input.data(), input.size()) < 0) {
        }
        child.inputPipe = pipeEnds[1];
    }
    child.pid = pid;
    child.outPath = outPath;
    child.errPath = errPath;
    return child;
}

CtlRun FinishCtl(CtlChild& child, int signal)
{
    CtlRun run;
    if (child.pid <= 0) {
        run.err = "k360ctl did not start";
        return run;
    }
    // Once the child is reaped its pid may belong to another process, so no signal goes out then.
    if (signal != 0 && child.exitStatus < 0) kill(child.pid, signal);
    int status = child.exitStatus;
    if (status < 0)
        while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
        }
    if (child.inputPipe >= 0) close(child.inputPipe);
    child.inputPipe = -1;
    child.pid = -1;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = Slurp(child.outPath);
    run.err = Slurp(child.errPath);
    return run;
}
