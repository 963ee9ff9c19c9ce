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
    if (mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

CtlRun RunCtl(const std::vector<std::string>& args, const std::string& configHome, const std::string& input)
{
    CtlChild child = StartCtl(args, configHome, input);
    return FinishCtl(child);
}

std::string CtlChild::OutSoFar() const
{
    return Slurp(outPath);
}

CtlChild StartCtl(const std::vector<std::string>& args, const std::string& configHome,
                  const std::string& input)
{
    CtlChild child;
    static int counter = 0;
    const std::string stem = configHome + "/run" + std::to_string(++counter);
    const std::string inPath = stem + ".in", outPath = stem + ".out", errPath = stem + ".err";
    std::ofstream(inPath, std::ios::binary) << input;

    const std::string program = CtlProgram();
    ExecCommand command(program, args, configHome);

    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(inPath.c_str(), O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execve(program.c_str(), command.Argv(), command.Envp());
        _exit(127);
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
    if (signal != 0) kill(child.pid, signal);
    int status = 0;
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    child.pid = -1;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = Slurp(child.outPath);
    run.err = Slurp(child.errPath);
    return run;
}
