// The portable part of the line layer: the last-error record, the device an
// open must reach, and the settings text.
#include "platform/serial_line.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace
{

thread_local LineError t_lastError;
thread_local DeviceNode t_requiredDevice;

bool ParseInt(std::string_view value, int& out)
{
    // At most nine digits, so the largest value, 999999999, fits an int and the loop needs no
    // overflow check. Signs and blanks are refused as non-digits.
    if (value.empty() || value.size() > 9) return false;
    int n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    out = n;
    return true;
}

// Checks one value completely before storing it. Keys must match exactly in lower case, and an
// unknown key fails.
bool ApplyKey(std::string_view key, std::string_view value, LineState& state)
{
    if (key == "baud") {
        int baud = 0;
        if (!ParseInt(value, baud) || baud <= 0) return false;
        state.baud = baud;
        return true;
    }
    if (key == "parity") {
        if (value.size() != 1) return false;
        char p = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
        // strchr would also match a NUL, but the text comes from a C string, so none can be in the
        // value.
        if (std::strchr("NEOMS", p) == nullptr) return false;
        state.parity = p;
        return true;
    }
    if (key == "data") {
        int bits = 0;
        if (!ParseInt(value, bits) || bits < 5 || bits > 8) return false;
        state.dataBits = bits;
        return true;
    }
    if (key == "stop") {
        if (value == "1")
            state.stopBits = StopBits::One;
        else if (value == "1.5")
            state.stopBits = StopBits::OneAndHalf;
        else if (value == "2")
            state.stopBits = StopBits::Two;
        else
            return false;
        return true;
    }
    return false;
}

} // namespace

const LineError& LastLineError()
{
    return t_lastError;
}

void SetLastLineError(LineError error)
{
    t_lastError = std::move(error);
}

// The outer node is saved in the initialiser, before the body replaces it; the destructor puts it
// back. Scopes on a thread must therefore end in reverse order of their start.
RequiredDevice::RequiredDevice(const DeviceNode& node) : m_outer(t_requiredDevice)
{
    t_requiredDevice = node;
}

RequiredDevice::~RequiredDevice()
{
    t_requiredDevice = m_outer;
}

const DeviceNode& RequiredDevice::Now()
{
    return t_requiredDevice;
}

bool FailLine(LineErrorCode code)
{
    // Starts from a fresh record, so no flag or holder list of an earlier failure survives into
    // this one.
    LineError error;
    error.text = LineErrorText(code);
    error.gone = code == LineErrorCode::DeviceGone;
    error.badHandle = code == LineErrorCode::BadHandle;
    SetLastLineError(std::move(error));
    return false;
}

std::chrono::nanoseconds CharacterTime(const LineState& state)
{
    // In half bits, for 1.5 stop bits.
    const int stopHalves = state.stopBits == StopBits::One ? 2 : state.stopBits == StopBits::OneAndHalf ? 3 : 4;
    // 8N1 gives 2 * (1 + 8 + 0) + 2 = 20 half bits; at 9600 baud that is 500000000 * 20 / 9600 =
    // 1041666 ns, rounded down. The product exceeds 32 bits, hence int64_t.
    const int halves = 2 * (1 + state.dataBits + (state.parity == 'N' ? 0 : 1)) + stopHalves;
    const int64_t baud = state.baud > 0 ? state.baud : 9600;
    return std::chrono::nanoseconds(int64_t{500000000} * halves / baud);
}

bool BuildLineState(const char* settings, LineState& state)
{
    if (settings == nullptr) return FailLine(LineErrorCode::InvalidArgument);
    // Items are applied to a copy, so a bad item after good ones leaves the caller's state
    // unchanged. Keys not named keep the values state came in with, and a repeated key takes its
    // last value.
    LineState built = state;
    std::string_view rest(settings);
    bool any = false;
    while (true) {
        size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        size_t end = rest.find(' ');
        std::string_view item = rest.substr(0, end);
        // The space after the item stays in rest and is skipped by the next round. Only spaces
        // separate items; a tab becomes part of one and makes it fail.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
        size_t eq = item.find('=');
        if (eq == std::string_view::npos) return FailLine(LineErrorCode::InvalidArgument);
        if (!ApplyKey(item.substr(0, eq), item.substr(eq + 1), built))
            return FailLine(LineErrorCode::InvalidArgument);
        any = true;
    }
    // An empty text, or one of spaces only, is an error rather than a change of nothing.
    if (!any) return FailLine(LineErrorCode::InvalidArgument);
    state = built;
    return true;
}
