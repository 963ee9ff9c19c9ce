// k360ctl as a child process: a run with its arguments, its standard input,
// a configuration home of its own, and what it printed.
//
//     CtlRun run = RunCtl({"read", "COM1", "--json"}, home);
//     EXPECT_EQ(run.status, 0) << run.err;
#pragma once

#include <string>
#include <vector>

struct CtlRun {
    int status = -1; // exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// The k360ctl program of this build.
std::string CtlProgram();
// Runs k360ctl to its end; its standard input is `input` (then end of file).
CtlRun RunCtl(const std::vector<std::string>& args, const std::string& configHome,
              const std::string& input = "");

// A k360ctl that runs on while the test watches what it prints so far.
struct CtlChild {
    int pid = -1;
    int inputPipe = -1; // the write end, when standard input stays open
    int exitStatus = -1; // as waitpid gave it, once EndsWithin saw the end
    std::string outPath, errPath;
    std::string OutSoFar() const;
};
// With keepInputOpen, standard input is a pipe that holds `input` and stays
// open until FinishCtl (as a person's terminal or a feeding program would).
CtlChild StartCtl(const std::vector<std::string>& args, const std::string& configHome,
                  const std::string& input = "", bool keepInputOpen = false);
// True when the child ends by itself within `ms` (it then still needs FinishCtl).
bool EndsWithin(CtlChild& child, int ms);
// Sends `signal` (0: none) and waits for the end.
CtlRun FinishCtl(CtlChild& child, int signal = 0);
// A new empty folder for one test's configuration home.
std::string NewConfigHome();
