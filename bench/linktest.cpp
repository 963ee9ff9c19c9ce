// The link test over k360sim --pair: frames from A to B and back, with the
// air's delay and a little loss, measured for what the test itself costs.
// The radios are not looked for or read first (the link and read steps are
// bench_batch's); the lines are opened at the pair's 9600 baud.
#include "data_folder.h"
#include "linktest/link_test.h"
#include "measure.h"
#include "sim_process.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

namespace
{

constexpr int kFrames = 250;
constexpr int kIntervalMs = 40; // above the 27 ms a 32-byte frame takes on the air at 9600

} // namespace

int main()
{
    const PrivateDataFolder folder;
    SimProcess pair({"--pair", "1,2", "--quiet", "--air-delay", "20", "--air-loss", "0.01"}, folder.Path());
    if (!pair.Running()) {
        std::fprintf(stderr, "k360sim: %s\n", pair.Error().c_str());
        return 1;
    }
    const std::string ports = folder.Path() + "/k360/ports/";
    std::unique_ptr<SerialLine> a = linktest::OpenTestLine(ports + "COM1", 9600),
                                b = linktest::OpenTestLine(ports + "COM2", 9600);
    if (!a || !b) {
        std::fprintf(stderr, "linktest: %s\n", LastLineError().text.c_str());
        return 1;
    }

    linktest::LinkTestOptions options;
    options.count = kFrames;
    options.intervalMs = kIntervalMs;
    options.both = true;
    linktest::LinkTest test(options, *a, *b);
    const auto wall0 = std::chrono::steady_clock::now();
    const double cpu0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const bool ran = test.Run(nullptr);
    const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    const double wall = Seconds(wall0, std::chrono::steady_clock::now());
    const linktest::DirectionSummary ab = test.AtoB(), ba = test.BtoA();
    std::printf("%s\n%s\n", linktest::SummaryText("A->B", ab).c_str(), linktest::SummaryText("B->A", ba).c_str());
    std::printf("linktest: frames=%lld per=%.4f latency_ms_p50=%.1f cpu_pct=%.2f\n",
                static_cast<long long>(ab.sent + ba.sent), (ab.per + ba.per) / 2,
                (ab.latencyMsP50 + ba.latencyMsP50) / 2, 100.0 * cpu / wall);
    return ran ? 0 : 1;
}
