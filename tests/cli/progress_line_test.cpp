// The progress line never wraps: each radio while they fit, else counts.
#include "cli/batch.h"

#include <gtest/gtest.h>

namespace
{

TEST(ProgressLine, NeverWiderThanTheTerminal)
{
    EventLoop loop;
    std::vector<PortSpec> ports;
    for (int n = 1; n <= 8; ++n)
        ports.push_back(*ParsePortSpec("COM" + std::to_string(n)));
    // This 61-character name makes nine radios with COM1 to COM8, too many to list in 80 columns.
    ports.push_back(*ParsePortSpec("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9A5XYZ-if00-port0"));
    const Sessions sessions = MakeSessions(loop, ports);
    for (int columns : {1, 10, 24, 80, 200}) {
        SCOPED_TRACE(columns);
        const std::string line = ProgressLine(sessions, columns);
        // The last column stays free: 80 columns allow 79 bytes. At 1 column the bound is 1, not
        // 0.
        EXPECT_LE(line.size(), static_cast<size_t>(std::max(columns - 1, 1)));
        if (columns == 200) EXPECT_NE(line.find("COM8"), std::string::npos) << line;
        // rfind from position 0 matches only at the start of the line.
        if (columns == 80) EXPECT_EQ(line.rfind("9 radios:", 0), 0u) << line;
    }
}

} // namespace
