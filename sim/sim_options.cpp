/*
 * Turns the command line into a SimOptions and holds the help text. Arguments are taken from left
 * to right, and strict converters check each value; the first bad one ends the parse with false
 * and a message in error, leaving out partly filled. Rules that involve several options are
 * applied after the loop, so the order of the options does not matter for them. Radio B's options
 * are also kept back until then, because B starts as a copy of the other radio's finished state.
 */
#include "sim_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace
{

// The whole text must be a number: "12x" and an empty string are refused, and out is then left as
// it was. The limit of a thousand million either way keeps the value within a 32-bit int.
bool ToInt(const std::string& text, int& out, int base = 10)
{
    if (text.empty()) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise count as a failure here.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, base);
    if (errno != 0 || *end != '\0' || v < -1000000000L || v > 1000000000L) return false;
    out = static_cast<int>(v);
    return true;
}

// Does no range check and nothing specific to frequencies; the air probabilities are converted
// with it too. strtod accepts "inf" and "nan", which the isfinite test refuses.
bool ToMhz(const std::string& text, double& out)
{
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// The value 0-15, or -1 for any other character, which ToHexBytes takes as an error.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Pairs of hex digits, spaces between the pairs allowed ("00 FF 7E", "00FF7E").
bool ToHexBytes(const std::string& text, std::vector<uint8_t>& out)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        const int high = HexDigit(text[i]);
        // A missing second digit counts as a bad one, so "00F" fails. So does "0 0", because a
        // space may not split a pair.
        const int low = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
        if (high < 0 || low < 0) return false;
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
        i += 2;
    }
    // Text of nothing but spaces is refused as well, so success means at least one byte.
    if (bytes.empty()) return false;
    out = std::move(bytes);
    return true;
}

bool IsStateOption(const std::string& a)
{
    // This list also decides which --b- options exist.
    return a == "--baud" || a == "--channel" || a == "--freq" || a == "--air-baud";
}

// One option of the radio's state with its value.
bool ParseStateOption(const std::string& a, const std::string& v, RadioState& state, std::string& error)
{
    // Callers check the name with IsStateOption first; an unknown one would return true and change
    // nothing. Each message must start with the option's name, because ParseSimOptions rewrites
    // that beginning for radio B.
    int n = 0;
    if (a == "--baud") {
        if (!ToInt(v, n) || (n != 9600 && n != 19200 && n != 38400))
            return (error = "--baud takes 9600, 19200 or 38400"), false;
        state.serialBaud = n;
    } else if (a == "--channel") {
        if (!ToInt(v, n) || n < 1 || n > 8) return (error = "--channel takes 1-8"), false;
        state.channel = n;
    } else if (a == "--freq") {
        const size_t eq = v.find('=');
        double mhz = 0;
        // The tests run from left to right, so the text is cut at eq only once an equals sign was
        // found.
        if (eq == std::string::npos || !ToInt(v.substr(0, eq), n) || n < 1 || n > 8 ||
            !ToMhz(v.substr(eq + 1), mhz) || mhz < 450.0 || mhz > 470.0)
            return (error = "--freq takes CHANNEL=MHZ, channel 1-8, 450-470 MHz"), false;
        // "3=463.13" sets fields[2] to the 12.5 kHz step at or below it, 463.125 MHz. The other
        // channels keep their frequencies.
        state.fields[static_cast<size_t>(n - 1)] = FieldOfStep(StepAtOrBelow(mhz));
    } else if (a == "--air-baud") {
        // Compared as text because the state holds the radio's code for the rate, not the number.
        if (v == "9600")
            state.airBaudCode = kAirBaud9600;
        else if (v == "19200")
            state.airBaudCode = kAirBaud19200;
        else
            return (error = "--air-baud takes 9600 or 19200"), false;
    }
    return true;
}

} // namespace

bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& out, std::string& error)
{
    bool noiseWanted = false;
    std::vector<std::pair<std::string, std::string>> bOptions; // radio B's own state
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Fetches the option's value and moves i past it, so the loop does not take it for an
        // option. Whatever comes next is used, even if it begins with dashes: "--device --quiet"
        // makes "--quiet" the path. The reference a still names the option afterwards.
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        std::string v;
        int n = 0;
        if (a == "-h" || a == "--help") {
            // Parsing goes on after this, so a wrong option further along still makes the call
            // fail.
            out.help = true;
        } else if (a == "--version") {
            out.version = true;
        } else if (a == "--quiet") {
            out.quiet = true;
        } else if (a == "--device") {
            if (!value(v)) return false;
            out.device = v;
        } else if (a == "--link") {
            if (!value(v)) return false;
            // Port numbers start at 1, which leaves 0 in out.link to mean that no link was asked
            // for; the check against --pair below depends on it.
            if (!ToInt(v, n) || n < 1 || n > 255) return (error = "--link takes a port number 1-255"), false;
            out.link = n;
        } else if (IsStateOption(a)) {
            if (!value(v) || !ParseStateOption(a, v, out.state, error)) return false;
        } else if (a.rfind("--b-", 0) == 0 && IsStateOption("--" + a.substr(4))) {
            if (!value(v)) return false;
            // Stored under the plain name, "--b-baud" as "--baud", and not yet checked. A bad
            // value is therefore reported only after the loop.
            bOptions.push_back({"--" + a.substr(4), v});
        } else if (a == "--pair") {
            if (!value(v)) return false;
            const size_t comma = v.find(',');
            int b = 0;
            // The second number is everything after the first comma, so "3,4,5" fails on "4,5".
            // Equal ports are refused because each radio needs a link of its own.
            if (comma == std::string::npos || !ToInt(v.substr(0, comma), n) || !ToInt(v.substr(comma + 1), b) ||
                n < 1 || n > 255 || b < 1 || b > 255 || n == b)
                return (error = "--pair takes two port numbers A,B (1-255)"), false;
            out.pairA = n;
            out.pairB = b;
        } else if (a == "--air-loss" || a == "--air-ber") {
            double p = 0;
            if (!value(v)) return false;
            // The range test is enough here, since ToMhz has already refused values that are not
            // finite.
            if (!ToMhz(v, p) || p < 0 || p > 1) return (error = a + " takes a probability 0-1"), false;
            (a == "--air-loss" ? out.air.lossProbability : out.air.bitErrorRate) = p;
        } else if (a == "--air-delay") {
            if (!value(v)) return false;
            if (!ToInt(v, n) || n < 0 || n > 600000) return (error = "--air-delay takes milliseconds"), false;
            out.air.delayMs = n;
        } else if (a == "--air-fade-ms") {
            if (!value(v)) return false;
            const size_t slash = v.find('/');
            int period = 0;
            // "200/1000" is a fade of 200 ms in every second. A fade may be as long as its period
            // but not longer, and the period is at least 1 ms and at most an hour.
            if (slash == std::string::npos || !ToInt(v.substr(0, slash), n) || !ToInt(v.substr(slash + 1), period) ||
                n < 0 || period < 1 || n > period || period > 3600000)
                return (error = "--air-fade-ms takes MS/PERIOD, a fade of MS every PERIOD milliseconds"), false;
            out.air.fadeMs = n;
            out.air.fadePeriodMs = period;
        } else if (a == "--air-seed") {
            if (!value(v)) return false;
            if (!ToInt(v, n) || n < 0) return (error = "--air-seed takes a whole number"), false;
            out.air.seed = static_cast<uint32_t>(n);
        } else if (a == "--silent") {
            out.faults.silent = true;
        } else if (a == "--late") {
            if (!value(v)) return false;
            if (!ToInt(v, n) || n < 0 || n > 600000) return (error = "--late takes milliseconds"), false;
            out.faults.lateMs = n;
        } else if (a == "--split") {
            out.faults.split = true;
        } else if (a == "--split-gap") {
            if (!value(v)) return false;
            if (!ToInt(v, n) || n < 0 || n > 600000) return (error = "--split-gap takes milliseconds"), false;
            // Giving a gap turns splitting on by itself, whether or not --split is there too.
            out.faults.split = true;
            out.faults.splitGapMs = n;
        } else if (a == "--noise") {
            // Only noted here; the bytes are chosen after the loop, so --noise-bytes wins on
            // either side of --noise.
            noiseWanted = true;
        } else if (a == "--noise-bytes") {
            if (!value(v)) return false;
            if (!ToHexBytes(v, out.faults.noise))
                return (error = "--noise-bytes takes hex pairs, e.g. \"00 FF\""), false;
        } else if (a == "--probe-variant-21") {
            out.faults.probeVariant21 = true;
        } else if (a == "--no-ack") {
            if (!value(v)) return false;
            // An optional 0x is cut off and the rest read as hex: "0x07" gives 7 and "28" gives
            // 40. A bare "0x" leaves an empty text, which ToInt refuses.
            std::string digits = v.rfind("0x", 0) == 0 || v.rfind("0X", 0) == 0 ? v.substr(2) : v;
            if (!ToInt(digits, n, 16) || n < 0 || n > 0xFF)
                return (error = "--no-ack takes a command code in hex, e.g. 28 or 0x07"), false;
            out.faults.noAckFor = static_cast<uint8_t>(n);
        } else {
            // Arguments without leading dashes end up here too, as there are no positional ones.
            error = "unknown option " + a;
            return false;
        }
    }
    if (noiseWanted && out.faults.noise.empty()) out.faults.noise = {0x00, 0xFF, 0x7E};
    // pairA is 0 unless --pair was given, since that option accepts only 1-255.
    if (!bOptions.empty() && out.pairA == 0) return (error = "the --b- options need --pair"), false;
    if (out.pairA != 0 && (out.link != 0 || !out.device.empty()))
        return (error = "--pair makes its own two lines: no --link or --device with it"), false;
    // Copied only now, so options for both radios count wherever they stand: "--b-channel 3 --baud
    // 19200 --pair 1,2" gives B channel 3 and 19200 baud.
    out.stateB = out.state;
    // On failure the leading dashes of the message are replaced, so "--baud takes ..." becomes
    // "--b-baud takes ..." and names the option the user typed.
    for (const auto& [option, value] : bOptions)
        if (!ParseStateOption(option, value, out.stateB, error)) return (error = "--b-" + error.substr(2)), false;
    return true;
}

// The ranges and defaults in this text are written out by hand, so a limit changed in the parser
// has to be changed here as well.
std::string SimUsage()
{
    return "usage: k360sim [options]\n"
           "A simulated UHF data radio on a serial line, speaking the radio's frame protocol.\n"
           "It answers only at its own serial baud rate, read from the line the program set.\n"
           "\n"
           "Line:\n"
           "  --device PATH        use this pseudo-terminal of your own (one end of a pair another\n"
           "                       program made) instead of a new one; never a serial port of the\n"
           "                       machine, a console or the terminal k360sim runs on\n"
           "  --link N             link the line as COMN in the ports folder\n"
           "                       ($XDG_CONFIG_HOME/k360/ports/, default ~/.config/k360/ports/);\n"
           "                       the link is removed on exit (SIGINT, SIGTERM)\n"
           "  --quiet              no wire trace on stderr\n"
           "\n"
           "Radio state (factory: 9600 baud, channel 1, air 9600, 463.125 464.125 465.125 466.125\n"
           "463.625 464.625 465.625 466.625 MHz):\n"
           "  --baud B             serial baud rate it listens at: 9600, 19200 or 38400\n"
           "  --channel C          current channel 1-8\n"
           "  --freq C=MHZ         channel C's frequency, 450-470 MHz (its 12.5 kHz step at or below)\n"
           "  --air-baud B         air baud rate: 9600 or 19200\n"
           "\n"
           "Two radios and the air between them:\n"
           "  --pair A,B           two radios, linked as COMA and COMB; the data bytes each passes\n"
           "                       through between its command frames go over the air to the other,\n"
           "                       heard only on the same channel frequency at the same air baud rate\n"
           "  --b-baud, --b-channel, --b-freq, --b-air-baud\n"
           "                       radio B's own state (otherwise both are as the options above say)\n"
           "  --air-delay MS       a burst arrives MS ms after its air time at the air rate (default 0)\n"
           "  --air-loss P         each burst is lost with probability P\n"
           "  --air-ber P          each bit of a burst that arrives is flipped with probability P\n"
           "  --air-fade-ms MS/PERIOD  the air is dead for MS ms at the start of every PERIOD ms\n"
           "  --air-seed N         the seed of the air's randomness (default 1: every run the same)\n"
           "\n"
           "Faults:\n"
           "  --silent             answer nothing\n"
           "  --late MS            send every reply MS milliseconds late\n"
           "  --split              send every reply in two halves, 600 ms apart\n"
           "  --split-gap MS       ... MS milliseconds apart (implies --split)\n"
           "  --noise              send the bytes 00 FF 7E before every reply\n"
           "  --noise-bytes HEX    ... these bytes instead, e.g. \"32 A0\"\n"
           "  --probe-variant-21   answer the probe with 0E 21 instead of 0E 12\n"
           "  --no-ack CMD         withhold the reply to command code CMD (hex, e.g. 28, 07, 20)\n"
           "  --version            print the version and exit\n"
           "  -h, --help           this text\n"
           "\n"
           "Wire trace on stderr, one line per chunk: t+<ms> RX <hex> (from the program),\n"
           "t+<ms> TX <hex> (to the program), ms counted from the start.\n";
}
