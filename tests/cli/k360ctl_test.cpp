// k360ctl end to end: the program against k360sim radios on pseudo-terminals,
// each linked as COMn in a configuration home of the test's own.
#include "ctl_run.h"
#include "sim_process.h"

#include "platform/encoding.h"
#include "platform/posix/errno_text.h"
#include "radio/serial_rates.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>

namespace
{

using Args = std::vector<std::string>;
using nlohmann::json;

// Each line of JSON lines; a line that is no JSON fails the test.
std::vector<json> JsonLines(const std::string& text)
{
    std::vector<json> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // With exceptions turned off a bad line comes back as a discarded value. It is kept in the
        // result, so the count and the indexes still match the printed lines.
        json o = json::parse(line, nullptr, false);
        EXPECT_FALSE(o.is_discarded()) << line;
        out.push_back(o);
    }
    return out;
}

// Every byte the radio received, in order, as hex pairs.
std::string ReceivedBytes(const std::string& trace)
{
    std::istringstream lines(trace);
    std::string line, bytes;
    while (std::getline(lines, line)) {
        const size_t rx = line.find(" RX ");
        // Only trace lines that start with "t+" and hold " RX " count. The offset of 4 skips " RX
        // " itself, and the pieces are joined by single spaces, so a frame is found even when it
        // arrived in several reads.
        if (line.rfind("t+", 0) != 0 || rx == std::string::npos) continue;
        bytes += (bytes.empty() ? "" : " ") + line.substr(rx + 4);
    }
    return bytes;
}

// A final newline adds no empty entry, so the size of the result is the number of lines printed.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Fills the port up to seven columns, or adds one space when it is that long already: "COM1" gets
// three spaces, a ten-character device path gets one.
std::string Padded(const std::string& port)
{
    return port + std::string(port.size() < 7 ? 7 - port.size() : 1, ' ');
}

// A file that cannot be opened reads as empty, so a check on its content fails instead of
// throwing.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Set against a radio started without options, this differs in the channel alone (2 against 1),
// which is why applying it reports "channel 1 -> 2". Tests edit it by searching for exact text
// such as "channel=2", so a change of its spelling or line order must be carried into them.
const char* const kDefaultProfile = "[radio]\n"
                                    "serial_baud=9600   ; 9600, 19200 or 38400\n"
                                    "channel=2\n"
                                    "air_baud=9600\n"
                                    "[frequencies_mhz]   ; channel_1 ... channel_8\n"
                                    "channel_1=463.1250\n"
                                    "channel_2=464.1250\n"
                                    "channel_3=465.1250\n"
                                    "channel_4=466.1250\n"
                                    "channel_5=463.6250\n"
                                    "channel_6=464.6250\n"
                                    "channel_7=465.6250\n"
                                    "channel_8=466.6250\n";

// Gives each test a configuration home of its own and the radios it links there. home is declared
// before sims because members are destroyed in reverse: the radios go first.
class K360ctl : public ::testing::Test
{
  protected:
    // An empty home means the folder could not be made; a fatal failure here keeps the test's body
    // from running.
    void SetUp() override { ASSERT_FALSE(home.empty()); }
    // A radio linked as COM<port>, with k360sim's options.
    SimProcess& Radio(int port, Args options = {})
    {
        options.insert(options.begin(), {"--link", std::to_string(port)});
        // The pointers let the vector grow without moving a SimProcess, so a reference returned
        // for an earlier radio stays valid while more are added.
        sims.push_back(std::make_unique<SimProcess>(options, home));
        // An ASSERT cannot stand in a function that returns a value, so a radio that fails to
        // start is reported and the test goes on.
        EXPECT_TRUE(sims.back()->Running()) << sims.back()->Error();
        return *sims.back();
    }
    // The path is the same on each call, so a second profile in one test replaces the first. The
    // temporary stream closes at the end of its statement, which leaves the file complete before
    // any run reads it.
    std::string WriteProfile(const std::string& text)
    {
        const std::string path = home + "/profile.ini";
        std::ofstream(path) << text;
        return path;
    }

    std::string home = NewConfigHome();
    std::vector<std::unique_ptr<SimProcess>> sims;
};

// Every radio has its line on standard output, the failed one too, with an
// error code a script can test.
TEST_F(K360ctl, ReadFindsEachRateAndPrintsOneJsonObjectPerRadio)
{
    Radio(1, {"--baud", "9600", "--channel", "3"});
    Radio(2, {"--baud", "19200", "--air-baud", "19200", "--freq", "2=450"});
    Radio(3, {"--baud", "38400", "--channel", "8", "--freq", "8=470"});
    Radio(4, {"--silent"});
    const CtlRun run = RunCtl({"read", "COM1", "COM2", "COM3", "COM4", "--json"}, home);
    // One silent radio among four is enough for status 3, although the other three were read.
    EXPECT_EQ(run.status, 3) << run.err;

    // freqChannel counts from 1 and picks the one frequency checked for that radio: for COM2 it is
    // 2, so index 1 must hold 450.0, as its --freq option set it.
    struct Expected {
        const char* port;
        int serialBaud, channel, airBaud;
        int freqChannel;
        double mhz;
    };
    const Expected expected[] = {
        {"COM1", 9600, 3, 9600, 1, 463.125},
        {"COM2", 19200, 1, 19200, 2, 450.0},
        {"COM3", 38400, 8, 9600, 8, 470.0},
    };
    const std::vector<json> lines = JsonLines(run.out);
    // One object for each of the four radios and the summary make five. The check is fatal because
    // the lines are indexed below.
    ASSERT_EQ(lines.size(), 5u) << run.out;
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].port);
        const json& o = lines[i];
        EXPECT_EQ(o["port"], expected[i].port);
        EXPECT_EQ(o["ok"], true);
        EXPECT_EQ(o["serial_baud"], expected[i].serialBaud);
        EXPECT_EQ(o["channel"], expected[i].channel);
        EXPECT_EQ(o["air_baud"], expected[i].airBaud);
        ASSERT_EQ(o["frequencies_mhz"].size(), 8u);
        EXPECT_DOUBLE_EQ(o["frequencies_mhz"][expected[i].freqChannel - 1].get<double>(), expected[i].mhz);
        // No radio here was given another frequency for channel 5, so all three must still show
        // the simulator's own value.
        EXPECT_DOUBLE_EQ(o["frequencies_mhz"][4].get<double>(), 463.625);
    }
    // Whole objects are compared: a missing or additional key fails as well, while the order of
    // the keys does not matter.
    EXPECT_EQ(lines[3], json::parse(R"({"port":"COM4","ok":false,"error_code":"no_answer",)"
                                    R"("error":"检测波特率失败; 电台连接失败"})"));
    EXPECT_EQ(lines[4], json::parse(R"({"summary":"read","radios":4,"ok":3,"failed":1,"interrupted":0})"));
}

// Saved from one radio, applied to another, which then equals the profile;
// the second radio's wire carries exactly the dialog's frames.
TEST_F(K360ctl, SaveApplyToASecondRadioAndDiffEqual)
{
    // Each of these options moves COM1 away from what COM2 starts with, so each must turn up as a
    // change when the profile is applied to COM2.
    Radio(1,
          {"--baud", "19200", "--channel", "5", "--air-baud", "19200", "--freq", "2=460", "--freq", "8=470"});
    SimProcess& second = Radio(2);
    const std::string profile = home + "/radio1.ini";

    const CtlRun save = RunCtl({"save", "COM1", profile}, home);
    ASSERT_EQ(save.status, 0) << save.err;
    const std::string saved = ReadFile(profile);
    EXPECT_NE(saved.find("channel_2=460.0000"), std::string::npos) << saved;
    EXPECT_NE(saved.find("serial_baud=19200"), std::string::npos) << saved;

    // Marks the end of the trace so far; only what the apply sends is compared below.
    const size_t before = second.Trace().size();
    const CtlRun apply = RunCtl({"apply", profile, "COM2"}, home);
    ASSERT_EQ(apply.status, 0) << apply.err;
    // Only fields that change are listed, with the old and the new value. The six frequencies that
    // were equal already do not appear, though their frames are sent all the same.
    EXPECT_EQ(apply.out, "COM2   ok       serial_baud 9600 -> 19200; channel 1 -> 5; air_baud 9600 -> 19200; "
                         "frequencies_mhz/channel_2 464.1250 -> 460.0000; "
                         "frequencies_mhz/channel_8 466.6250 -> 470.0000\n"
                         "apply: 1 radio, 1 ok, 0 failed\n");

    const std::string link9600 = "55 AA 04 27 00 00 00 2B 24 35 CA 01 00 01 DB 55 AA 04 27 00 00 00 2B "
                                 "55 AA 03 33 00 00 36";
    const std::string read = "55 AA 04 27 00 00 00 2B 55 AA 03 24 00 00 27 55 AA 03 21 01 00 25 "
                             "55 AA 03 23 00 00 26";
    const std::string program = "55 AA 07 20 04 01 41 A6 1A 01 2D 55 AA 07 20 04 02 32 05 20 00 84 "
                                "55 AA 07 20 04 03 4B A6 BA 01 D9 55 AA 07 20 04 04 50 A7 0A 01 30 "
                                "55 AA 07 20 04 05 44 26 42 00 DC 55 AA 07 20 04 06 49 26 92 01 32 "
                                "55 AA 07 20 04 07 4E 26 E2 01 88 55 AA 07 20 04 08 64 08 40 00 DF "
                                "55 AA 03 21 01 00 25 55 AA 03 23 00 00 26";
    // These follow the frequency frames, so an apply cut short amid the frequencies leaves none of
    // them on the wire; the interruption test relies on that order.
    const std::string settings = "55 AA 06 07 05 00 00 00 00 12 55 AA 04 20 05 80 00 A9 55 AA 03 28 00 00 2B";
    // An exact match, so an extra, missing or reordered frame fails. The same read sequence stands
    // before and after the programming: the first gives the old values, the second what the radio
    // holds afterwards.
    EXPECT_EQ(ReceivedBytes(second.Trace().substr(before)),
              link9600 + " " + read + " " + program + " " + settings + " " + read);

    // Run after the wire check, so that its own frames are not in the trace compared there.
    const CtlRun diff = RunCtl({"diff", profile, "COM2"}, home);
    EXPECT_EQ(diff.status, 0) << diff.err;
    EXPECT_EQ(diff.out, "COM2   equal\ndiff: 1 radio, 1 equal, 0 differ, 0 failed\n");
}

// A script tells "differs" from "could not be asked" by the status alone.
TEST_F(K360ctl, DiffStatusSaysEqualDiffersOrFailed)
{
    Radio(1);
    Radio(2, {"--channel", "5"});
    Radio(3, {"--silent"});
    const std::string profile = WriteProfile(kDefaultProfile);
    std::string factory = kDefaultProfile;
    // The nine characters of "channel=2" give way to "channel=1", which makes the profile equal to
    // a radio started without options. It needs a file name of its own because WriteProfile's path
    // is in use by the other profile.
    factory.replace(factory.find("channel=2"), 9, "channel=1");
    const std::string factoryProfile = home + "/factory.ini";
    std::ofstream(factoryProfile) << factory;
    struct Case {
        Args args;
        int status;
        std::string out;
    };
    // Status 0 means all equal, 1 that some radio differs, and 3 that a radio failed, even beside
    // one that is equal.
    const Case cases[] = {
        {{"diff", factoryProfile, "COM1"}, 0, "COM1   equal\n"},
        {{"diff", profile, "COM1", "COM2"}, 1,
         "COM1   differs  channel radio 1, profile 2\nCOM2   differs  channel radio 5, profile 2\n"},
        {{"diff", factoryProfile, "COM1", "COM3"}, 3, "COM1   equal\nCOM3   failed   检测波特率失败; 电台连接失败\n"},
    };
    for (const Case& c : cases) {
        const CtlRun run = RunCtl(c.args, home);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        // Only as much of the output as the case gives is compared, which leaves the summary line
        // out. Output shorter than that is compared whole and fails.
        EXPECT_EQ(run.out.substr(0, c.out.size()), c.out) << run.out;
    }
    // This variable hides the alias json for the rest of the test, hence the full nlohmann::json
    // below.
    const CtlRun json = RunCtl({"diff", profile, "COM2", "--json"}, home);
    const std::vector<nlohmann::json> lines = JsonLines(json.out);
    ASSERT_EQ(lines.size(), 2u) << json.out;
    EXPECT_EQ(lines[0], nlohmann::json::parse(R"({"port":"COM2","ok":true,"result":"differs","differences":)"
                                              R"([{"field":"channel","radio":5,"profile":2}]})"));
}

// A save writes only a regular file of its own: a device node at the path is
// refused and left as it was (renaming over /dev/full used to replace it), a
// link is replaced rather than written through, and a missing folder is an
// error, not made. (FIFOs and folders: the file's own tests.)
TEST_F(K360ctl, SaveWritesOnlyARegularFileOfItsOwn)
{
    namespace fs = std::filesystem;
    Radio(1);
    const std::string device = home + "/full", fifo = home + "/fifo";
    // Making a device node needs root's rights, so without them the test stops here rather than
    // failing later for another reason.
    ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0) << "the tests run as root";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string notAFile = "not a file (a device, a FIFO or a folder is there); left as it was";
    // The first path exists but is no regular file; the second lies in a folder that does not
    // exist. The system's error text is converted from CP936 because the program prints UTF-8.
    const struct {
        std::string path;
        std::string error;
    } refused[] = {
        {device, notAFile},
        {home + "/missing/radio.ini", "cannot be written (" + Cp936ToUtf8(ErrnoText(ENOENT)) + ")"},
    };
    for (const auto& c : refused) {
        const CtlRun run = RunCtl({"save", "COM1", c.path}, home);
        EXPECT_EQ(run.status, 3) << c.path;
        EXPECT_NE(run.err.find(c.path + ": " + c.error), std::string::npos) << run.err;
        // The same reason appears on both streams: as an error message, and in the radio's own
        // line of the results.
        EXPECT_EQ(run.out, "COM1   failed   " + c.path + ": " + c.error + "\n");
    }
    EXPECT_TRUE(fs::is_character_file(device));
    EXPECT_FALSE(fs::exists(home + "/missing"));

    const std::string theirs = home + "/theirs.ini", link = home + "/link.ini";
    std::ofstream(theirs) << "theirs\n";
    fs::create_symlink(theirs, link);
    const CtlRun run = RunCtl({"save", "COM1", link}, home);
    EXPECT_EQ(run.status, 0) << run.err;
    // ReadFile follows a link, so reading the new profile through this path would succeed even if
    // the save had written through it. The type of the path and the untouched target are what tell
    // the two apart.
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_NE(ReadFile(link).find("channel_1=463.1250"), std::string::npos) << ReadFile(link);
    EXPECT_EQ(ReadFile(theirs), "theirs\n");

    // The monitor's log follows the same rule, before the port is touched.
    const CtlRun monitor = RunCtl({"monitor", "COM1", "--log", fifo}, home);
    // Opening a FIFO for writing normally waits for a reader, and there is none, so a monitor that
    // simply opened its log would hang here. The refusal gives status 2, where the refused save
    // gives 3.
    EXPECT_EQ(monitor.status, 2);
    EXPECT_NE(monitor.err.find(fifo + ": " + notAFile), std::string::npos) << monitor.err;
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// Each case changes one place in the default profile and expects the message to name the field.
// One radio serves all the cases, and its trace is looked at once, at the end.
TEST_F(K360ctl, AWrongProfileNamesTheFieldAndSendsNothing)
{
    SimProcess& radio = Radio(1);
    struct Case {
        std::string from, to; // replaced in the default profile
        std::string message;
    };
    const Case cases[] = {
        {"channel_3=465.1250", "channel_3=449.9999",
         "frequencies_mhz/channel_3: 449.9999 MHz is outside 450-470 MHz"},
        {"channel_8=466.6250", "channel_8=470.0001",
         "frequencies_mhz/channel_8: 470.0001 MHz is outside 450-470 MHz"},
        {"channel_1=463.1250", "channel_1=463.13",
         "frequencies_mhz/channel_1: 463.1300 MHz is not on the 25 kHz"},
        {"channel_1=463.1250", "channel_1=463 MHz",
         "frequencies_mhz/channel_1: \"463 MHz\" is not a frequency"},
        {"channel=2", "channel=9", "channel: 9 is not a channel (1-8)"},
        {"air_baud=9600", "air_baud=4800", "air_baud: 4800 is not an air baud rate"},
        {"serial_baud=9600", "serial_baud=115200", "serial_baud: 115200 is not a serial baud rate"},
        {"channel_6=464.6250\n", "", "frequencies_mhz/channel_6: missing"},
        {"channel=2\n", "channel=2\npower=high\n", "line 4: radio/power: unknown field"},
        {"channel=2\n", "channel=2\nchannel=3\n", "line 4: radio/channel is given again (first on line 3)"},
        {"[radio]", "\xFF\xFE[radio]", "a UTF-16 text; save the profile as UTF-8 or ANSI (CP936)"},
        // Every problem, not only the first.
        {"channel=2\nair_baud=9600", "channel=0\nair_baud=1", "channel: 0 is not a channel (1-8); air_baud: 1 is not"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::string text = kDefaultProfile;
        // The first match is replaced. A "from" that is not in the profile makes replace throw, so
        // a case cannot pass by changing nothing.
        text.replace(text.find(c.from), c.from.size(), c.to);
        const CtlRun run = RunCtl({"apply", WriteProfile(text), "COM1"}, home);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("nothing was sent"), std::string::npos) << run.err;
    }
    // Not one byte may have arrived over all the cases, not even those that look for the radio's
    // rate.
    EXPECT_EQ(ReceivedBytes(radio.Trace()), "");
}

// "-" is standard input and output; a missing file is named once; a save
// into a folder that is not there fails and makes none.
TEST_F(K360ctl, ProfilesThroughStandardStreamsAndMissingPlaces)
{
    Radio(1, {"--channel", "4"});
    const CtlRun saved = RunCtl({"save", "COM1", "-"}, home);
    ASSERT_EQ(saved.status, 0) << saved.err;
    // rfind with position 0 looks at the start alone, so this asks whether the output begins with
    // the text; a line printed ahead of the profile would fail it.
    EXPECT_EQ(saved.out.rfind("[radio]\nserial_baud=9600\nchannel=4\n", 0), 0u) << saved.out;
    // The captured output goes back in unchanged as the profile, so anything else the save printed
    // there would reach the profile's reader.
    const CtlRun diff = RunCtl({"diff", "-", "COM1"}, home, saved.out);
    EXPECT_EQ(diff.status, 0) << diff.err;
    EXPECT_EQ(diff.out, "COM1   equal\ndiff: 1 radio, 1 equal, 0 differ, 0 failed\n");

    const std::string missing = home + "/no/such.ini";
    const CtlRun apply = RunCtl({"apply", missing, "COM1"}, home);
    EXPECT_EQ(apply.status, 2);
    EXPECT_EQ(apply.err, "k360ctl: " + missing + ": no such file; nothing was sent\n");
    const CtlRun save = RunCtl({"save", "COM1", missing}, home);
    // A profile that cannot be read gives status 2, one that cannot be written gives 3.
    EXPECT_EQ(save.status, 3);
    EXPECT_NE(save.err.find(missing + ": cannot be written"), std::string::npos) << save.err;
    EXPECT_FALSE(std::filesystem::exists(home + "/no"));
}

// A profile off the 25 kHz grid: apply refuses it, or with --snap programs
// what the dialog would and says so; diff compares it as it is.
TEST_F(K360ctl, AFrequencyOffTheGridIsRefusedSnappedOrCompared)
{
    Radio(1);
    std::string text = kDefaultProfile;
    // 18 is the length of "channel_2=464.1250". The new value lies 0.0125 MHz above it, half a
    // step of the 25 kHz grid.
    text.replace(text.find("channel_2=464.1250"), 18, "channel_2=464.1375");
    const std::string profile = WriteProfile(text);
    const CtlRun refused = RunCtl({"apply", profile, "COM1"}, home);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("464.1375 MHz is not on the 25 kHz channel grid (the radio would hold 464.1250"),
              std::string::npos)
        << refused.err;
    // The comparison does not snap: the radio's 464.1250 against the profile's 464.1375 counts as
    // a difference.
    const CtlRun diff = RunCtl({"diff", profile, "COM1"}, home);
    EXPECT_EQ(diff.status, 1) << diff.err;
    EXPECT_NE(diff.out.find("frequencies_mhz/channel_2 radio 464.1250, profile 464.1375"), std::string::npos)
        << diff.out;
    const CtlRun snapped = RunCtl({"apply", profile, "COM1", "--snap"}, home);
    EXPECT_EQ(snapped.status, 0) << snapped.err;
    // Snapped, 464.1375 becomes 464.1250, which the radio holds already. So the frequency is no
    // change in the results and only the message on standard error tells of it.
    EXPECT_EQ(snapped.out, "COM1   ok       channel 1 -> 2\napply: 1 radio, 1 ok, 0 failed\n");
    EXPECT_NE(snapped.err.find("frequencies_mhz/channel_2: 464.1375 MHz is off the 25 kHz grid (on it: 464.1250); "
                               "programmed as the dialog would"),
              std::string::npos)
        << snapped.err;
}

// The two texts for the failed steps are joined by "; " and stand on both streams, after "COM1: "
// in the message and in the last column of the results.
TEST_F(K360ctl, ASilentRadioFailsWithTheDialogsTexts)
{
    Radio(1, {"--silent"});
    const CtlRun run = RunCtl({"read", "COM1"}, home);
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("COM1: 检测波特率失败; 电台连接失败"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("COM1   failed   检测波特率失败; 电台连接失败\n"), std::string::npos) << run.out;
}

TEST_F(K360ctl, ABatchGoesOnPastAFailingRadio)
{
    Radio(1);
    Radio(2, {"--baud", "38400"});
    Radio(3, {"--silent"});
    const CtlRun run = RunCtl({"apply", WriteProfile(kDefaultProfile), "COM1", "COM2", "COM3"}, home);
    EXPECT_EQ(run.status, 3);
    // The lines follow the order of the ports on the command line. COM2 is found at 38400 and set
    // to the profile's 9600, so its rate is listed as a change too.
    EXPECT_EQ(run.out, "COM1   ok       channel 1 -> 2\n"
                       "COM2   ok       serial_baud 38400 -> 9600; channel 1 -> 2\n"
                       "COM3   failed   检测波特率失败; 电台连接失败; nothing was sent\n"
                       "apply: 3 radios, 2 ok, 1 failed\n");
    EXPECT_NE(run.err.find("COM3: 检测波特率失败; 电台连接失败"), std::string::npos) << run.err;
}

// The monitor looks for no radio: only what standard input holds goes out.
TEST_F(K360ctl, MonitorSendsInputAndShowsEachFrameWithItsDirection)
{
    SimProcess& radio = Radio(1, {"--baud", "19200"});
    // The input comes from a file and ends after this one frame; the signal below is what ends the
    // run.
    CtlChild child =
        StartCtl({"monitor", "COM1", "--baud", "19200", "--hex", "--send-hex"}, home, "55 AA 03 24 00 00 27\n");
    const std::string reply = "RX 55 AB 03 24 01 00 28";
    // Looks up to 1000 times, 10 ms apart, so for some ten seconds. If the reply does not come,
    // the loop ends and the checks below fail instead of the test hanging.
    for (int i = 0; i < 1000 && child.OutSoFar().find(reply) == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // waits for output, times nothing
    const CtlRun run = FinishCtl(child, SIGTERM); // the monitor's way to end
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    // The frame sent and the radio's reply, one line each and in that order.
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_NE(lines[0].find(" TX 55 AA 03 24 00 00 27"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(reply), std::string::npos) << lines[1];
    EXPECT_EQ(ReceivedBytes(radio.Trace()), "55 AA 03 24 00 00 27");
}

// The monitor as a logger: a header in the log, every line in it too, a bad
// hex line refused with a message; standard input still open, it ends by
// itself when the device goes away.
TEST_F(K360ctl, MonitorLogsAndEndsWhenTheDeviceGoesAway)
{
    SimProcess& radio = Radio(1);
    const std::string log = home + "/monitor.log";
    // The bad line comes first, so the frame after it shows that the monitor went on. With the
    // input kept open, an end of file cannot be what ends the program.
    CtlChild child = StartCtl({"monitor", "COM1", "--send-hex", "--hex", "--log", log}, home,
                              "zz\n55 AA 03 24 00 00 27\n", true);
    const std::string reply = "RX 55 AB 03 24 01 00 28";
    for (int i = 0; i < 1000 && child.OutSoFar().find(reply) == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // waits for output, times nothing
    radio.Stop();
    // Fatal, because FinishCtl without a signal would wait without limit for a monitor that is
    // still running.
    ASSERT_TRUE(EndsWithin(child, 10000));
    const CtlRun run = FinishCtl(child);
    // Losing the device gives status 3, where a monitor ended by SIGTERM gives 0.
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("\"zz\" is not hex pairs"), std::string::npos) << run.err;
    const std::vector<std::string> lines = Lines(ReadFile(log));
    // The header, the frame sent and the reply: the refused "zz" leaves no line in the log.
    ASSERT_EQ(lines.size(), 3u) << ReadFile(log);
    // Compared only up to the start of the time, which changes from run to run. No --baud was
    // given, so the 9600 is the monitor's own choice.
    EXPECT_EQ(lines[0].rfind("# k360ctl 1.0.0.1 monitor COM1 at 9600 baud, started 20", 0), 0u) << lines[0];
    EXPECT_NE(lines[1].find(" TX 55 AA 03 24 00 00 27"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(reply), std::string::npos) << lines[2];
    // Apart from the header, the log and standard output must agree line for line.
    EXPECT_EQ(Lines(run.out), std::vector<std::string>(lines.begin() + 1, lines.end()));
}

TEST_F(K360ctl, MonitorSendsTheLineEndAndAFileAndTellsALogThatCannotBeWritten)
{
    SimProcess& radio = Radio(1);
    const std::string file = home + "/bytes.bin";
    // The length is given because the second byte is zero and would end a plain C string after one
    // byte.
    std::ofstream(file, std::ios::binary) << std::string("\x01\x00\xFF", 3);
    CtlChild child = StartCtl({"monitor", "COM1", "--eol", "crlf", "--send-file", file}, home, "hi\n");
    // Waits on the radio's trace, not on the monitor's output: the signal must not come before the
    // bytes have arrived. The typed line is awaited because it goes out after the file.
    for (int i = 0; i < 1000 && ReceivedBytes(radio.Trace()).find("68 69 0D 0A") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // waits for the radio, times nothing
    const CtlRun run = FinishCtl(child, SIGTERM);
    EXPECT_EQ(run.status, 0) << run.err;
    // The newline of "hi\n" is not sent itself; --eol crlf puts 0D 0A in its place.
    EXPECT_EQ(ReceivedBytes(radio.Trace()), "01 00 FF 68 69 0D 0A");
    // Without --hex, bytes that cannot be printed appear as \x and two hex digits, and the line
    // end as \r\n.
    EXPECT_NE(run.out.find(" TX \\x01\\x00\\xFF\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" TX hi\\r\\n\n"), std::string::npos) << run.out;

    const CtlRun full = RunCtl({"monitor", "COM1", "--log", "/dev/full"}, home);
    // Only a failing status and the log's name are asked for. No signal is sent, so the program
    // has to end by itself.
    EXPECT_NE(full.status, 0);
    EXPECT_NE(full.err.find("/dev/full: "), std::string::npos) << full.err;
}

TEST_F(K360ctl, PortsListsALinkedRadio)
{
    Radio(4);
    // The radio's entry in the configuration home is a symbolic link; its target is the device
    // path that the listing must show.
    const std::string device = std::filesystem::read_symlink(home + "/k360/ports/COM4").string();
    const CtlRun run = RunCtl({"ports"}, home);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("COM4   " + device + "\n"), std::string::npos) << run.out;
    const CtlRun listed = RunCtl({"ports", "--json"}, home);
    // A list of pairs that each start with a string becomes a JSON object. The key "usb" must be
    // there with the value null; leaving it out would not compare equal.
    const json expected = {{"port", "COM4"}, {"device", device}, {"usb", nullptr}};
    const std::vector<json> lines = JsonLines(listed.out);
    // Searched for rather than compared as a whole list, since the machine may have ports of its
    // own.
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << listed.out;
}

// A device named by its path works where COMn does; --baud skips the scan,
// so the radio's first bytes are the link check's.
TEST_F(K360ctl, ADevicePathAndAKnownRateReachTheRadio)
{
    SimProcess& radio = Radio(2, {"--baud", "19200"});
    const std::string device = std::filesystem::read_symlink(home + "/k360/ports/COM2").string();
    const CtlRun run = RunCtl({"read", device, "--baud", "19200"}, home);
    ASSERT_EQ(run.status, 0) << run.err;
    // Skips the heading line, then takes the port column and the rate column. For a path of seven
    // characters or more Padded adds one space and the rate column has 13 characters, hence the
    // 14.
    EXPECT_EQ(run.out.substr(run.out.find('\n') + 1, device.size() + 14), Padded(device) + "19200        ")
        << run.out;
    // In link9600 above, another frame stands ahead of these same bytes; with the rate given it is
    // left out.
    EXPECT_EQ(ReceivedBytes(radio.Trace()).rfind("24 35 CA 01 00 01 DB 55 AA 04 27", 0), 0u) << radio.Trace();
}

// A radio that switches the channel without acknowledging it: the failure
// names the step, and the read-back still tells what the radio now holds.
TEST_F(K360ctl, AFailedApplyTellsWhatTheRadioNowHolds)
{
    Radio(1, {"--no-ack", "07"});
    std::string text = kDefaultProfile;
    text.replace(text.find("channel_2=464.1250"), 18, "channel_2=460.0000");
    const CtlRun run = RunCtl({"apply", WriteProfile(text), "COM1", "--json"}, home);
    EXPECT_EQ(run.status, 3) << run.err;
    const std::vector<json> lines = JsonLines(run.out);
    // One radio's object and the summary.
    ASSERT_EQ(lines.size(), 2u) << run.out;
    const json& o = lines[0];
    EXPECT_EQ(o["result"], "failed");
    EXPECT_EQ(o["error_code"], "step_failed");
    EXPECT_NE(o["error"].get<std::string>().find("通道切换失败"), std::string::npos) << o;
    // Both fields hold the profile's values although the result is "failed": "after" comes from
    // reading the radio back, not from which steps were acknowledged.
    EXPECT_EQ(o["settings"], json::parse(R"([{"field":"channel","before":1,"after":2,"holds":"profile"},)"
                                         R"({"field":"frequencies_mhz/channel_2","before":464.125,)"
                                         R"("after":460.0,"holds":"profile"}])"));
}

// Ctrl-C amid an apply on four radios: each radio's exchange in flight
// ends, nothing new starts, and every radio's line says what it holds.
TEST_F(K360ctl, AnInterruptedApplyPrintsEveryRadioAndExits130)
{
    std::vector<SimProcess*> radios;
    for (int port = 1; port <= 4; ++port)
        radios.push_back(&Radio(port));
    std::string text = kDefaultProfile;
    text.replace(text.find("channel_2=464.1250"), 18, "channel_2=460.0000");
    CtlChild child = StartCtl({"apply", WriteProfile(text), "COM1", "COM2", "COM3", "COM4"}, home);
    // Once every radio is being programmed (its first frequency frame is in).
    auto programming = [&] {
        // False as long as one radio is without the frame, so a true result means that programming
        // has begun on all four.
        for (SimProcess* r : radios)
            if (ReceivedBytes(r->Trace()).find("55 AA 07 20 04 01") == std::string::npos) return false;
        return true;
    };
    // Gives up after 3000 looks, about thirty seconds; the check below then asks once more, as the
    // loop may have ended either way.
    for (int i = 0; i < 3000 && !programming(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // waits for the radios, times nothing
    ASSERT_TRUE(programming());
    const CtlRun run = FinishCtl(child, SIGINT);
    // 130 is the shells' 128 plus SIGINT's 2. FinishCtl gives -1 for a child killed by a signal,
    // so this also shows that the program caught the signal and exited by itself.
    EXPECT_EQ(run.status, 130) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out;
    for (int port = 1; port <= 4; ++port) {
        SCOPED_TRACE(port);
        const std::string& line = lines[static_cast<size_t>(port - 1)];
        // The first "interrupted" is the result column, the second begins the explanation.
        EXPECT_EQ(line.rfind("COM" + std::to_string(port) + "   interrupted interrupted; ", 0), 0u) << line;
        // The channel request was never sent; the frequencies were under way.
        EXPECT_NE(line.find("channel 1 -> 1 (still old)"), std::string::npos) << line;
        // The question mark stands for a value that is not known, as the signal came while the
        // frequencies were being sent; the channel can still be named as the old one.
        EXPECT_NE(line.find("frequencies_mhz/channel_2 464.1250 -> ?"), std::string::npos) << line;
    }
    EXPECT_EQ(lines[4], "apply: 4 radios, 0 ok, 0 failed, 4 interrupted");
    // Nothing was sent after the interruption but what was in flight: no channel switch.
    for (SimProcess* r : radios)
        EXPECT_EQ(ReceivedBytes(r->Trace()).find("55 AA 04 20"), std::string::npos);
}

// No radio is started here: each of these runs has to end on its command line alone.
TEST_F(K360ctl, CommandLineMistakesAreUsageErrors)
{
    struct Case {
        Args args;
        int status;
        std::string text; // in stdout for status 0, else in stderr
    };
    // --help works alone and after a command, while a bare "help" is taken for a command and
    // refused. The allowed rates come from SerialRateList, so the expected text follows the
    // program's table, and "--baud=4800" shows the value joined by an equals sign.
    const Case cases[] = {
        {{"--version"}, 0, "k360ctl 1.0.0.1\n"},
        {{"--help"}, 0, "  apply FILE|- COMn|PATH...|--all\n"},
        {{}, 2, "no command"},
        {{"program", "COM1"}, 2, "unknown command"},
        {{"read"}, 2, "name at least one port"},
        {{"apply", "--help"}, 0, "usage: k360ctl apply FILE|- COMn|PATH...|--all [OPTIONS]"},
        {{"help"}, 2, "unknown command \"help\""},
        {{"read", "ttyS0"}, 2, "\"ttyS0\" is not a port: COMn or a device path"},
        {{"monitor", "COM1", "--baud", "12345"}, 2, "--baud takes " + SerialRateList()},
        {{"read", "COM1", "--baud=4800"}, 2, "--baud takes " + SerialRateList()},
        {{"read", "COM1", "--hex"}, 2, "--hex is not an option of read"},
        {{"read", "COM1", "--frobnicate"}, 2, "unknown option --frobnicate"},
        {{"monitor", "COM1", "--eol", "tab"}, 2, "--eol takes none, cr, lf or crlf"},
    };
    for (const Case& c : cases) {
        const CtlRun run = RunCtl(c.args, home);
        EXPECT_EQ(run.status, c.status) << c.text;
        // Help and version texts go to standard output, mistakes to standard error; the expected
        // status decides which stream is searched.
        EXPECT_NE((c.status == 0 ? run.out : run.err).find(c.text), std::string::npos) << run.out << run.err;
    }
}

} // namespace
