// The simulator's command line: any argument list is either taken, giving a
// radio state and faults within their limits, or refused with a message.
#include "fuzz_check.h"
#include "sim_options.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

const char* const kWords[] = {
    "--device",           "--link",   "--baud",  "--channel",   "--freq",  "--air-baud",
    "--silent",           "--late",   "--split", "--split-gap", "--noise", "--noise-bytes",
    "--probe-variant-21", "--no-ack", "--quiet", "-h",          "--help"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    std::vector<std::string> args;
    while (in.remaining_bytes() > 0 && args.size() < 16) {
        // Option names from the list, so that the values behind them get explored.
        if (in.ConsumeBool())
            args.push_back(in.PickValueInArray(kWords));
        else
            args.push_back(in.ConsumeRandomLengthString(24));
    }
    SimOptions options;
    std::string error;
    if (!ParseSimOptions(args, options, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(options.link >= 0 && options.link <= 255);
    const RadioState& s = options.state;
    FUZZ_CHECK(s.serialBaud == 9600 || s.serialBaud == 19200 || s.serialBaud == 38400);
    FUZZ_CHECK(s.channel >= 1 && s.channel <= 8);
    FUZZ_CHECK(s.airBaudCode == kAirBaud9600 || s.airBaudCode == kAirBaud19200);
    FUZZ_CHECK(options.faults.lateMs >= 0 && options.faults.splitGapMs >= 0);
    for (int k = 1; k <= 8; ++k) {
        const double mhz = RadioModel(s).FrequencyMhz(k);
        FUZZ_CHECK(mhz >= 450.0 && mhz <= 470.0);
    }
    return 0;
}
