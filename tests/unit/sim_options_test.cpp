// k360sim's command line and its port link.
#include "port_link.h"
#include "radio/frames.h"
#include "sim_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Checks how a list of command-line words becomes a SimOptions and how the COM symbolic links are
// kept. ParseSimOptions fills the object it is handed, returns whether the words were accepted and
// puts the reason for a refusal in the error string. The link tests work on real symbolic links in
// a temporary folder, where creation replaces a link but not a plain file, and removal depends on
// the target named by the caller.
TEST(SimOptions, StateAndFaults)
{
    SimOptions o;
    std::string error;
    ASSERT_TRUE(ParseSimOptions(
        {"--link",   "3",     "--baud",      "19200",       "--channel",  "5",
         "--freq",   "2=470", "--freq",      "8=463.13",    "--air-baud", "19200",
         "--late",   "250",   "--split-gap", "40",          "--noise",    "--probe-variant-21",
         "--no-ack", "0x28",  "--device",    "/dev/ttyUSB0"},
        o, error))
        << error;
    EXPECT_EQ(o.link, 3);
    EXPECT_EQ(o.device, "/dev/ttyUSB0");
    EXPECT_EQ(o.state.serialBaud, 19200);
    EXPECT_EQ(o.state.channel, 5);
    // The option counts from 1 and the array from 0, so "2=470" lands in fields[1].
    EXPECT_EQ(o.state.fields[1].bytes, (std::array<uint8_t, 3>{0x64, 0x08, 0x40}));
    // 463.13 is accepted and stored with the same bytes as 463.125: a value the field cannot hold
    // exactly is rounded, not refused.
    EXPECT_EQ(o.state.fields[7].bytes, EncodeFrequencyField(463.125).field.bytes);
    EXPECT_EQ(o.state.airBaudCode, kAirBaud19200);
    EXPECT_EQ(o.faults.lateMs, 250);
    // Only --split-gap was given; naming a gap turns splitting on as well.
    EXPECT_TRUE(o.faults.split);
    EXPECT_EQ(o.faults.splitGapMs, 40);
    EXPECT_EQ(o.faults.noise, (std::vector<uint8_t>{0x00, 0xFF, 0x7E}));
    EXPECT_TRUE(o.faults.probeVariant21);
    EXPECT_EQ(o.faults.noAckFor, std::optional<uint8_t>(0x28));

    SimOptions n;
    // --noise-bytes takes its own bytes in hexadecimal where --noise uses a fixed three, and
    // --split without a gap gets 600 ms.
    ASSERT_TRUE(ParseSimOptions({"--noise-bytes", "32 A0", "--silent", "--split"}, n, error));
    EXPECT_EQ(n.faults.noise, (std::vector<uint8_t>{0x32, 0xA0}));
    EXPECT_TRUE(n.faults.silent);
    EXPECT_EQ(n.faults.splitGapMs, 600);
    EXPECT_EQ(n.state.serialBaud, 9600); // factory state untouched
}

TEST(SimOptions, APairAndTheAirBetweenIt)
{
    SimOptions o;
    std::string error;
    ASSERT_TRUE(ParseSimOptions({"--pair", "3,4", "--channel", "2", "--b-channel", "5", "--b-freq", "5=451",
                                 "--air-loss", "0.25", "--air-delay", "40", "--air-ber", "1e-4",
                                 "--air-fade-ms", "200/1000", "--air-seed", "7"},
                                o, error))
        << error;
    EXPECT_EQ(o.pairA, 3);
    EXPECT_EQ(o.pairB, 4);
    EXPECT_EQ(o.state.channel, 2);
    // stateB follows A except where a --b- option says otherwise: channel 5 against A's 2, and
    // fields[4] from "5=451".
    EXPECT_EQ(o.stateB.channel, 5) << "B's own";
    EXPECT_EQ(o.stateB.fields[4].bytes, (std::array<uint8_t, 3>{0x05, 0x02, 0x50}));
    EXPECT_EQ(o.stateB.fields[0].bytes, o.state.fields[0].bytes) << "the rest as A";
    EXPECT_DOUBLE_EQ(o.air.lossProbability, 0.25);
    EXPECT_EQ(o.air.delayMs, 40);
    EXPECT_DOUBLE_EQ(o.air.bitErrorRate, 1e-4);
    EXPECT_EQ(o.air.fadeMs, 200);
    EXPECT_EQ(o.air.fadePeriodMs, 1000);
    EXPECT_EQ(o.air.seed, 7u);
}

TEST(SimOptions, RefusesWhatItCannotTake)
{
    // Besides malformed numbers, the limits lie here: "9=460" is past the eighth field, "1FF" does
    // not fit a byte, a pair needs two different ports and excludes --link, --b-channel needs a
    // pair, and a fade of 300 cannot outlast its period of 200.
    const std::vector<std::vector<std::string>> bad = {
        {"--baud", "4800"},      {"--baud"},          {"--channel", "0"},      {"--channel", "9"},
        {"--freq", "1"},         {"--freq", "9=460"}, {"--freq", "1=449.99"},  {"--freq", "1=4x0"},
        {"--late", "-1"},        {"--no-ack", "1FF"}, {"--noise-bytes", "5G"}, {"--link", "0"},
        {"--air-baud", "38400"}, {"--whatever"},
        {"--pair", "1"},         {"--pair", "2,2"},   {"--pair", "1,2", "--link", "3"},
        {"--b-channel", "2"},    {"--pair", "1,2", "--b-channel", "9"},
        {"--air-loss", "1.5"},   {"--air-ber", "-0.1"}, {"--air-fade-ms", "300"},
        {"--air-fade-ms", "300/200"},
    };
    for (const auto& args : bad) {
        // A fresh object for each row keeps one refused list from affecting the next.
        SimOptions o;
        std::string error;
        EXPECT_FALSE(ParseSimOptions(args, o, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
    SimOptions o;
    std::string error;
    ASSERT_TRUE(ParseSimOptions({"--help"}, o, error));
    EXPECT_TRUE(o.help);
    for (const char* option : {"--device", "--link", "--baud", "--channel", "--freq", "--air-baud",
                               "--silent", "--late", "--split", "--noise", "--probe-variant-21", "--no-ack",
                               "--pair", "--b-channel", "--air-delay", "--air-loss", "--air-ber", "--air-fade-ms",
                               "--air-seed"})
        EXPECT_NE(SimUsage().find(option), std::string::npos) << option;
}

TEST(PortLink, CreatedReplacedAndRemovedOnlyWhenItIsOurs)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("k360-portlink-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    std::string error;
    // Targets of the kind the simulator links to: names that die with their
    // owner (none of these descriptors is open).
    const std::string self = "/proc/" + std::to_string(::getpid()) + "/fd/";
    const std::string first = self + "9977", second = self + "9978";
    ASSERT_TRUE(CreatePortLink(folder.string(), 1, first, error)) << error;
    EXPECT_EQ(fs::read_symlink(folder / "COM1"), first);
    ASSERT_TRUE(CreatePortLink(folder.string(), 1, second, error))
        << error; // a stale link is replaced
    EXPECT_EQ(fs::read_symlink(folder / "COM1"), second);
    RemovePortLink(folder.string(), 1, first); // not ours any more
    EXPECT_TRUE(fs::is_symlink(folder / "COM1"));
    RemovePortLink(folder.string(), 1, second);
    // symlink_status looks at the link itself; exists() on the plain path would follow the
    // dangling link and report false even if it were still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "COM1")));

    std::ofstream(folder / "COM2") << "a file";
    EXPECT_FALSE(CreatePortLink(folder.string(), 2, second, error));
    EXPECT_NE(error.find("not a symbolic link"), std::string::npos);
    fs::remove_all(folder);
}

} // namespace
