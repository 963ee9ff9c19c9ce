/*
 * Turns the words of the command line into ports and puts a chosen port into the dialog's
 * selectors. A port is either a number or a path, and number 0 marks the path.
 */
#include "cli/port_spec.h"

#include "app/config_dlg.h"
#include "cli/headless_host.h"
#include "platform/port_names.h"
#include "platform/serial_line.h"

#include <algorithm>
#include <cctype>

namespace
{

PortSpec ComPort(int number)
{
    return PortSpec{"COM" + std::to_string(number), number, {}};
}

} // namespace

std::optional<PortSpec> ParsePortSpec(const std::string& word)
{
    if (word.find('/') != std::string::npos || word.find('\\') != std::string::npos)
        return PortSpec{word, 0, word};
    // "COM" and one to three digits, so n stays below 1000 and cannot overflow: "com12" gives 1,
    // then 1 * 10 + 2 = 12.
    if (word.size() < 4 || word.size() > 6) return std::nullopt;
    for (size_t i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(word[i])) != "COM"[i]) return std::nullopt;
    int n = 0;
    for (size_t i = 3; i < word.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(word[i]))) return std::nullopt;
        n = n * 10 + (word[i] - '0');
    }
    if (n < 1 || n > 255) return std::nullopt;
    // The name is built anew from the number: "com007" becomes "COM7".
    return ComPort(n);
}

std::vector<PortSpec> AllPortSpecs()
{
    std::vector<SerialPortName> found;
    std::vector<int> numbers;
    // When the ports cannot be listed the result is empty, the same as when there are none.
    if (EnumerateSerialPorts(DefaultPortRoots(), found))
        for (const SerialPortName& p : found)
            numbers.push_back(p.number);
    // std::unique drops only neighbours that are equal, so the sort must come first.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<PortSpec> ports;
    for (int n : numbers)
        ports.push_back(ComPort(n));
    return ports;
}

void ChoosePort(HeadlessHost& host, CConfigDlg& dlg, const PortSpec& port, int baudIndex)
{
    // The opener keeps its own copy of the path and ignores the number it is given, so the "COM0"
    // shown below is only a placeholder.
    if (!port.path.empty())
        dlg.m_comPort.SetLineOpener([path = port.path](int) { return OpenSerialDevice(path); });
    host.ResetContent(IDC_PORT);
    host.SetCurSel(IDC_PORT, host.AddString(IDC_PORT, Text(port.number ? port.name : "COM0")));
    host.SetCurSel(IDC_BAUD, baudIndex);
}
