// A port as the user names it on the command line: "COMn" of the port
// namespace, or a device path (/dev/ttyUSB0, /dev/serial/by-id/..., a link
// to a pseudo-terminal). Either is opened by the same rules as the dialog's
// ports: only a terminal, exclusively.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct PortSpec {
    std::string name; // as printed: "COM3", or the path as given
    int number = 0;   // n of COMn; 0 for a path
    std::string path; // the device path given; empty for COMn
};

// "COMn" (n 1-255, any case) or a path (it holds a '/' or a '\\');
// nothing for other words.
std::optional<PortSpec> ParsePortSpec(const std::string& word);
// Every port of the namespace, in number order.
std::vector<PortSpec> AllPortSpecs();

class CConfigDlg;
class HeadlessHost;
// The dialog's port selector holds just this port, as the port list would
// show it, and the baud selector the rate's row; a device given by its path
// is opened by that path, whatever number the dialog reads off the selector.
void ChoosePort(HeadlessHost& host, CConfigDlg& dlg, const PortSpec& port, int baudIndex);
