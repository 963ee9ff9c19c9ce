/*
 * Translates line settings into termios fields and back, and compares two termios structures on
 * those fields. Both directions look speeds up in one table, so a rate that can be set can also be
 * read back. Setting starts from raw mode and lays character size, parity, stop bits and speed
 * over it; reading decodes the same flag bits. The functions work only on the structures passed in
 * and keep no state.
 */
#include "platform/posix/termios_state.h"

namespace
{

struct SpeedEntry {
    int baud;
    speed_t speed;
};

constexpr SpeedEntry kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// The c_cflag bits that carry settings: cleared before new ones are set and compared afterwards,
// so both uses cover the same fields.
constexpr tcflag_t kSettingBits = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;

} // namespace

speed_t SpeedConstant(int baud)
{
    for (const SpeedEntry& e : kSpeeds)
        if (e.baud == baud) return e.speed;
    return B0;
}

int BaudOfSpeed(speed_t speed)
{
    for (const SpeedEntry& e : kSpeeds)
        if (e.speed == speed) return e.baud;
    return 0;
}

bool ApplyLineState(const LineState& state, termios& t)
{
    speed_t speed = SpeedConstant(state.baud);
    // Tested before t is touched, so a refused rate leaves t as it was.
    if (speed == B0) return false;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    // cfmakeraw has just selected CS8, so the size bits must be cleared before the switch ORs in
    // another size; otherwise a request for 7 bits would stay at 8.
    t.c_cflag &= ~(kSettingBits | CRTSCTS);
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    switch (state.dataBits) {
    case 5:
        t.c_cflag |= CS5;
        break;
    case 6:
        t.c_cflag |= CS6;
        break;
    case 7:
        t.c_cflag |= CS7;
        break;
    default:
        t.c_cflag |= CS8;
        break;
    }
    switch (state.parity) {
    case 'E':
        t.c_cflag |= PARENB;
        break;
    case 'O':
        t.c_cflag |= PARENB | PARODD;
        break;
    case 'M':
        t.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    case 'S':
        t.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    // Linux sends 1.5 stop bits for CSTOPB with 5 data bits.
    if (state.stopBits != StopBits::One) t.c_cflag |= CSTOPB;
    // With both at zero a read returns at once with what is there, possibly nothing.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    return true;
}

void ReadLineState(const termios& t, LineState& state)
{
    state.baud = BaudOfSpeed(cfgetospeed(&t));
    switch (t.c_cflag & CSIZE) {
    case CS5:
        state.dataBits = 5;
        break;
    case CS6:
        state.dataBits = 6;
        break;
    case CS7:
        state.dataBits = 7;
        break;
    default:
        state.dataBits = 8;
        break;
    }
    if (!(t.c_cflag & PARENB))
        state.parity = 'N';
    else if (t.c_cflag & CMSPAR)
        state.parity = (t.c_cflag & PARODD) ? 'M' : 'S';
    else
        state.parity = (t.c_cflag & PARODD) ? 'O' : 'E';
    // Needs dataBits decoded above: CSTOPB with CS5 reads as 1.5 stop bits, with CS8 as 2.
    if (!(t.c_cflag & CSTOPB))
        state.stopBits = StopBits::One;
    else
        state.stopBits = state.dataBits == 5 ? StopBits::OneAndHalf : StopBits::Two;
}

bool SameLineSettings(const termios& a, const termios& b)
{
    return (a.c_cflag & kSettingBits) == (b.c_cflag & kSettingBits) && cfgetospeed(&a) == cfgetospeed(&b) &&
           cfgetispeed(&a) == cfgetispeed(&b);
}
