// k360sim as a child process, for tests that talk to it through a real
// pseudo-terminal (the serial tests, the Qt host end to end):
//
//     SimProcess sim({"--link", "1", "--baud", "19200"}, configHome);
//     ASSERT_TRUE(sim.Running()) << sim.Error();
//     ... the program opens COM1 (sim.Path(), configHome/k360/ports/COM1) ...
//     sim.Stop();                       // SIGTERM; the link goes away
//     EXPECT_NE(sim.Trace().find(" RX 55 AA 04 27"), std::string::npos);
//
// configHome becomes the child's XDG_CONFIG_HOME, so --link puts COMn in
// configHome/k360/ports/. The destructor stops the child if it still runs.
#pragma once

#include <csignal>
#include <string>
#include <sys/types.h>
#include <vector>

// A program's argv and its environment with XDG_CONFIG_HOME set to
// configHome, made before fork so that only exec-safe calls follow it.
class ExecCommand
{
  public:
    ExecCommand(const std::string& program, const std::vector<std::string>& args,
                const std::string& configHome);
    char* const* Argv() { return m_argv.data(); }
    char* const* Envp() { return m_envp.data(); }

  private:
    std::vector<std::string> m_text;
    std::vector<char*> m_argv;
    std::vector<char*> m_envp;
};

class SimProcess
{
  public:
    SimProcess(const std::vector<std::string>& args, const std::string& configHome);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The k360sim program of this build (beside the test folder's programs,
    // or where K360_BUILD_DIR says).
    static std::string Program();

    bool Running() const { return m_pid > 0; }
    const std::string& Error() const { return m_error; }
    // What the program opens, as the simulator printed it: its COMn link, or
    // without --link its own name of the line (/proc/<pid>/fd/<n>).
    const std::string& Path() const { return m_path; }
    // Sends the signal and waits; the exit status as waitpid gives it (-1 when
    // not running). SIGKILL leaves behind what the simulator would clean up.
    int Stop(int signal = SIGTERM);
    // The wire trace so far (all of it once stopped).
    const std::string& Trace();

  private:
    void Drain(bool block);

    pid_t m_pid = -1;
    int m_stderr = -1;
    std::string m_path;
    std::string m_error;
    std::string m_trace;
};
