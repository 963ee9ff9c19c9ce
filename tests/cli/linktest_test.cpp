// k360ctl linktest against k360sim --pair: two radios and the air between
// them, each radio linked as COMn in a configuration home of the test's own.
#include "ctl_run.h"
#include "sim_process.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <regex>
#include <thread>

namespace
{

using Args = std::vector<std::string>;
using nlohmann::json;

// The pair's own summary of the air in one direction: "air A->B: bursts=.. ..".
std::map<std::string, long> AirCounts(const std::string& trace, const std::string& direction)
{
    std::map<std::string, long> counts;
    const size_t at = trace.find("air " + direction + ":");
    if (at == std::string::npos) return counts;
    const std::string line = trace.substr(at, trace.find('\n', at) - at);
    static const std::regex kField("(\\w+)=(\\d+)");
    for (std::sregex_iterator m(line.begin(), line.end(), kField), end; m != end; ++m)
        counts[(*m)[1]] = std::stol((*m)[2]);
    return counts;
}

// The frames one radio put on the air, from the bursts in the pair's trace
// ("t+120 air A -> B 64 bytes delivered at t+197 flipped 0"). Frames the sender
// wrote close together may go out as one burst when the radio reads them
// together (it sends what it holds at once), so the air's fates are counted
// per frame here.
struct AirFrames {
    long bursts = 0, frames = 0, split = 0; // split: bursts not made of whole frames
    long lost = 0;                           // in bursts lost or faded
    long clean = 0;                          // in bursts delivered without a flipped bit
    long damaged = 0, damagedBursts = 0;     // in bursts delivered with flipped bits
};

AirFrames FramesOnAir(const std::string& trace, const std::string& from, const std::string& to, long frameBytes)
{
    AirFrames f;
    const std::regex burst("air " + from + " -> " + to + " (\\d+) bytes (\\w+)(?: at t\\+\\d+ flipped (\\d+))?");
    for (std::sregex_iterator m(trace.begin(), trace.end(), burst), end; m != end; ++m) {
        const long bytes = std::stol((*m)[1]);
        const long frames = bytes / frameBytes;
        ++f.bursts;
        f.frames += frames;
        f.split += bytes % frameBytes != 0;
        if ((*m)[2] == "lost" || (*m)[2] == "faded") {
            f.lost += frames;
        } else if ((*m)[2] == "delivered" && std::stol((*m)[3]) == 0) {
            f.clean += frames;
        } else if ((*m)[2] == "delivered") {
            f.damaged += frames;
            ++f.damagedBursts;
        }
    }
    return f;
}

class AirLinkTest : public ::testing::Test
{
  protected:
    // A pair on COM1 (A) and COM2 (B) with k360sim's options; the trace
    // tells each burst's fate unless quiet.
    SimProcess& Pair(Args options = {}, bool quiet = true)
    {
        options.insert(options.begin(), {"--pair", "1,2"});
        if (quiet) options.push_back("--quiet");
        pair = std::make_unique<SimProcess>(options, home);
        EXPECT_TRUE(pair->Running()) << pair->Error();
        return *pair;
    }
    // One JSON object, that of A->B, from a run that succeeded.
    json Run(Args extra)
    {
        Args args{"linktest", "COM1", "COM2", "--json"};
        args.insert(args.end(), extra.begin(), extra.end());
        const CtlRun run = RunCtl(args, home);
        EXPECT_EQ(run.status, 0) << run.err;
        const json o = json::parse(run.out.substr(0, run.out.find('\n')), nullptr, false);
        EXPECT_FALSE(o.is_discarded()) << run.out;
        return o;
    }

    std::string home = NewConfigHome();
    std::unique_ptr<SimProcess> pair;
};

TEST_F(AirLinkTest, ACleanLinkDeliversEveryFrameAfterTheDelayAndItsAirTime)
{
    Pair({"--air-delay", "30"}, false);
    const json o = Run({"--count", "20", "--interval", "40", "--both"});
    for (const char* key : {"sent", "received", "lost", "corrupted", "duplicated", "out_of_order", "per",
                            "latency_ms_p50", "latency_ms_p95", "latency_ms_p99", "throughput_bps"})
        EXPECT_TRUE(o.contains(key)) << key;
    EXPECT_EQ(o["direction"], "COM1->COM2");
    EXPECT_EQ(o["sent"], 20);
    EXPECT_EQ(o["received"], 20);
    EXPECT_EQ(o["lost"], 0);
    EXPECT_EQ(o["corrupted"], 0);
    EXPECT_EQ(o["per"], 0.0);
    // 32 bytes at 9600 baud on the air: 27 ms, then the delay.
    EXPECT_GE(o["latency_ms_p50"].get<double>(), 57.0);
    EXPECT_LT(o["latency_ms_p50"].get<double>(), 57.0 + 50.0);
    EXPECT_GT(o["throughput_bps"].get<double>(), 0.0);
    pair->Stop();
    const AirFrames ab = FramesOnAir(pair->Trace(), "A", "B", 32), ba = FramesOnAir(pair->Trace(), "B", "A", 32);
    EXPECT_EQ(ab.frames, 20) << "only the test frames went on the air";
    EXPECT_EQ(ab.split, 0);
    EXPECT_EQ(ba.clean, 20) << "--both";
    EXPECT_EQ(AirCounts(pair->Trace(), "A->B")["bursts"], ab.bursts);
}

// What the air dropped, by chance and in fades, is what the test reports lost;
// a burst with flipped bits is a corrupted frame, never a good one.
TEST_F(AirLinkTest, LossesAndBitErrorsAreCountedAsTheAirMadeThem)
{
    const struct {
        const char* what;
        Args air;
    } cases[] = {
        {"losses and fades", {"--air-loss", "0.2", "--air-fade-ms", "100/700", "--air-seed", "3"}},
        {"bit errors", {"--air-ber", "0.003", "--air-seed", "4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pair(c.air, false);
        const json o = Run({"--count", "60", "--interval", "50"});
        pair->Stop();
        std::map<std::string, long> air = AirCounts(pair->Trace(), "A->B");
        const AirFrames f = FramesOnAir(pair->Trace(), "A", "B", 32);
        ASSERT_EQ(f.bursts, air["bursts"]) << "the trace tells every burst";
        EXPECT_EQ(f.damagedBursts, air["damaged"]);
        ASSERT_EQ(f.frames, 60) << pair->Trace();
        ASSERT_EQ(f.split, 0) << pair->Trace();
        EXPECT_EQ(o["sent"], 60);
        EXPECT_EQ(o["lost"].get<long>(), f.lost);
        // A burst with flipped bits holds at least one corrupted frame (each
        // of them when a burst is one frame), and none of its frames is lost.
        const long corrupted = o["corrupted"].get<long>();
        EXPECT_GE(corrupted, f.damagedBursts);
        EXPECT_LE(corrupted, f.damaged);
        EXPECT_EQ(o["received"].get<long>(), f.clean + f.damaged - corrupted);
        EXPECT_GT(air["lost"] + air["faded"] + air["damaged"], 5) << "the case shows something";
        EXPECT_NEAR(o["per"].get<double>(), double(60 - o["received"].get<long>()) / 60, 1e-4);
    }
}

TEST_F(AirLinkTest, APairThatCannotHearEachOtherIsRefusedWithNothingOnTheAir)
{
    const struct {
        Args radioB;
        std::string message;
    } cases[] = {
        {{"--b-channel", "2"}, "the radios cannot hear each other: COM1 is on 463.1250 MHz, COM2 on 464.1250 MHz"},
        {{"--b-air-baud", "19200"}, "the radios cannot hear each other: COM1 has air baud 9600, COM2 19200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Pair(c.radioB);
        const CtlRun run = RunCtl({"linktest", "COM1", "COM2"}, home);
        EXPECT_EQ(run.status, 3);
        EXPECT_NE(run.err.find(c.message + "; nothing was sent on the air"), std::string::npos) << run.err;
        pair->Stop();
        EXPECT_EQ(AirCounts(pair->Trace(), "A->B")["bursts"], 0) << pair->Trace();
        EXPECT_EQ(AirCounts(pair->Trace(), "B->A")["bursts"], 0);
    }
}

TEST_F(AirLinkTest, AnInterruptedTestStillPrintsWhatWasSent)
{
    Pair({}, false);
    CtlChild child = StartCtl({"linktest", "COM1", "COM2", "--count", "100000", "--interval", "10"}, home);
    // Until the test frames fly.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    SimProcess& sim = *pair;
    while (sim.Trace().find("air A -> B") == std::string::npos && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const CtlRun run = FinishCtl(child, SIGINT);
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_NE(run.out.find("linktest COM1->COM2 sent="), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("sent=100000"), std::string::npos);
}

} // namespace
