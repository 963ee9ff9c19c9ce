/*
 * Builds the whole help text as one string and leaves printing it to the caller. The serial rates
 * appear twice, under --baud and in the sample profile, and both come from SerialRateList, so they
 * cannot differ from each other. The other limits, such as channels 1-8, the two air baud rates
 * and the 450-470 MHz range, are typed into the text and have to be edited by hand when the rules
 * they describe change.
 */
#include "cli/usage.h"

#include "radio/serial_rates.h"

// Descriptions start 30 characters into the line, and continuation lines are indented by the same
// 30 spaces. A command too long for that, such as monitor with its options, stands on a line of
// its own with its description below. The text ends with a newline, so a caller need not add one.
std::string Usage()
{
    // Adjacent literals are joined into one at compile time, so a + is needed only around the rate
    // lists. Starting from a std::string makes each + append to a string.
    return std::string("usage: k360ctl COMMAND [ARGUMENTS] [OPTIONS]\n"
           "Reads, saves, programs and compares the settings of K360 data radios, one radio\n"
           "or many at once, through the same procedures as the k360 dialog.\n"
           "\n"
           "Commands:\n"
           "  ports                       every COMn with its device and, for a USB adapter,\n"
           "                              vendor:product, names and serial number\n"
           "  read COMn... [--json]       find the rate, check the link, read channel, the eight\n"
           "                              frequencies and the air baud rate; a table, or one JSON\n"
           "                              object per radio and line\n"
           "  save COMn FILE              read, and write the settings as a profile\n"
           "  apply FILE COMn...          check the profile (nothing is sent when it is wrong),\n"
           "                              program what differs, read back; prints before -> after\n"
           "  diff FILE COMn...           read, and show where each radio differs from the profile\n"
           "  monitor COMn --baud B [--hex] [--timestamps] [--log FILE]\n"
           "                              a terminal: each frame (ended by a 50 ms pause) on a line\n"
           "                              with its time, gap and direction; each line of standard\n"
           "                              input is sent (as text, or hex pairs with --hex)\n"
           "\n"
           "Options:\n"
           "  --all                       instead of COMn...: every port there is\n"
           "  --json                      read: JSON lines instead of a table\n"
           "  --baud B                    monitor: ") +
           SerialRateList() +
           "\n"
           "  --hex                       monitor: show and send hex pairs\n"
           "  --timestamps                monitor: the time of day (UTC) before each frame\n"
           "  --log FILE                  monitor: append the lines to FILE too\n"
           "  -h, --help                  this text\n"
           "  -v, --version               the version\n"
           "\n"
           "Several ports are worked on at the same time; each gets one result line, then a\n"
           "summary. The exit status is 0 when every radio succeeded (for diff: equals the\n"
           "profile), 1 when any failed, 2 for a wrong command line or profile.\n"
           "\n"
           "Profile (an INI text; every field is required):\n"
           "  [radio]\n"
           "  serial_baud=9600            " +
           SerialRateList() +
           "\n"
           "  channel=1                   1-8\n"
           "  air_baud=9600               9600 or 19200\n"
           "  [frequencies_mhz]\n"
           "  channel_1=463.1250          450-470 MHz, on the 25 kHz grid; channel_1 ... channel_8\n"
           "\n"
           "Ports are those of the dialog: links in $XDG_CONFIG_HOME/k360/ports/ and the\n"
           "machine's serial devices.\n";
}
