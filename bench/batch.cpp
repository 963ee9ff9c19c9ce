// The time to apply one profile to 8 simulated radios at once, beside the
// time for one radio in the same run: the batch runs every radio's procedures
// side by side, so it should take little longer than one radio alone.
//
// The last line is the summary:
//   batch: radios=8 single_s=A batch_s=B
#include "cli/batch.h"
#include "data_folder.h"
#include "sim_process.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int kRadios = 8;

// Every setting but the serial rate differs from the simulator's factory state.
RadioSettings Profile()
{
    RadioSettings p;
    p.serialBaud = 9600;
    p.channel = 4;
    p.airBaud = 19200;
    p.frequenciesMhz = {460.0, 460.5, 461.0, 461.5, 462.0, 462.5, 463.0, 463.5};
    return p;
}

// Seconds to apply the profile to the ports; false when a radio failed.
bool TimeApply(const std::vector<int>& numbers, double& seconds)
{
    std::vector<PortSpec> ports;
    for (int n : numbers)
        ports.push_back(*ParsePortSpec("COM" + std::to_string(n)));
    EventLoop loop;
    Sessions sessions = MakeSessions(loop, ports);
    const auto start = std::chrono::steady_clock::now();
    for (auto& s : sessions)
        s->StartApply(Profile());
    RunSessions(loop, sessions, false);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bool ok = true;
    for (const auto& s : sessions) {
        if (!s->Failed()) continue;
        std::fprintf(stderr, "%s: %s\n", s->PortName().c_str(), s->Failure().c_str());
        ok = false;
    }
    return ok;
}

} // namespace

int main()
{
    const PrivateDataFolder folder;
    const std::string& home = folder.Path();

    std::vector<std::unique_ptr<SimProcess>> radios;
    for (int port = 1; port <= kRadios + 1; ++port) {
        radios.push_back(std::make_unique<SimProcess>(
            std::vector<std::string>{"--link", std::to_string(port), "--quiet"}, home));
        if (!radios.back()->Running()) {
            std::fprintf(stderr, "k360sim: %s\n", radios.back()->Error().c_str());
            return 1;
        }
    }
    std::vector<int> batch;
    for (int port = 2; port <= kRadios + 1; ++port)
        batch.push_back(port);

    double single = 0, together = 0;
    const bool ok = TimeApply({1}, single) && TimeApply(batch, together);
    radios.clear();
    if (!ok) return 1;
    std::printf("one radio: %.2f s; %d radios at once: %.2f s (%.2fx)\n", single, kRadios, together,
                together / single);
    std::printf("batch: radios=%d single_s=%.2f batch_s=%.2f\n", kRadios, single, together);
    return 0;
}
