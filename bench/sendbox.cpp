// Start-up with a big send box: the real program, offscreen, on a data folder
// whose digitalserial.txt holds one line of 1 MB without a space (a paste of
// hex without spaces, say). The time runs from the start until the window
// has been shown and its first paint is done; the same with a 1 MB text of
// short lines for comparison.
//
// The last line is the summary:
//   sendbox: start_s_1mb_line=A start_s_1mb_lines=B
#include "app/config_app.h"
#include "data_folder.h"
#include "measure.h"
#include "qt/qt_host.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

constexpr size_t kBytes = 1000000;

double StartSeconds(int argc, char** argv, const std::string& sendBox)
{
    const PrivateDataFolder folder;
    const std::string data = folder.Path() + "/k360";
    std::filesystem::create_directories(data);
    std::ofstream(data + "/digitalserial.txt", std::ios::binary) << sendBox;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    double seconds = 0;
    QtHost host(argc, argv);
    host.SetShownHook([&](QtHost& h) {
        QCoreApplication::processEvents(); // the first paint
        seconds = Seconds(start, std::chrono::steady_clock::now());
        std::printf("  (cpu %.2f s)\n", CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart);
        h.CloseWindow();
    });
    CConfigApp app(host);
    app.InitInstance();
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string line(kBytes, 'A');
    for (size_t i = 0; i < kBytes; ++i)
        line[i] = "0123456789ABCDEF"[i % 16];
    std::string lines;
    while (lines.size() < kBytes)
        lines += "55 AA 03 24 00 00 27 0123456789\r\n";
    const double oneLine = StartSeconds(argc, argv, line + "\r\n");
    std::printf("start with one 1 MB line in the send box: %.2f s\n", oneLine);
    const double manyLines = StartSeconds(argc, argv, lines);
    std::printf("start with 1 MB of short lines in the send box: %.2f s\n", manyLines);
    std::printf("sendbox: start_s_1mb_line=%.2f start_s_1mb_lines=%.2f\n", oneLine, manyLines);
    return 0;
}
