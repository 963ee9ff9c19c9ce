#include "app/config_dlg.h"
#include "app/save_failure_text.h"
#include "platform/data_folder.h"
#include "platform/ini_file.h"
#include "radio/serial_rates.h"

#include <algorithm>

// The port, the baud rate, the display and send forms, auto-clear, the frame
// line break, the auto-send period and the receive view's menu choices (frame
// times, reconnect, the folders its prompts start in), carried from one run
// to the next in a file of their own. A missing file leaves the start-up state as it is; a
// field whose value is odd is passed over and the rest still apply. Like the
// two text files, problems with it are silent.
//
// The dialog's keys live in [k360]; one found anywhere else is read too (the
// last one wins) and is updated where it stands. Saving rewrites only the
// values the dialog owns: every other line of the file (keys written by
// something else, comments) stays as it was. A key the dialog has no value
// for at shut-down (no port in the list) keeps the value it had.

namespace
{

constexpr const char* kSection = "k360";
// The device behind the remembered port: its path, and for a USB adapter with
// a serial number "vendor:product:serial".
constexpr const char* kPortDeviceKey = "port_device";
constexpr const char* kPortUsbKey = "port_usb";

void ParseUsbIdentity(const std::string& value, PortIdentity& out)
{
    const size_t first = value.find(':');
    const size_t second = first == std::string::npos ? std::string::npos : value.find(':', first + 1);
    if (second == std::string::npos || second + 1 >= value.size()) return;
    out.vendorId = value.substr(0, first);
    out.productId = value.substr(first + 1, second - first - 1);
    out.serial = value.substr(second + 1);
}
constexpr size_t kLongestLine = 4096; // a folder's path
constexpr int kMostPeriodDigits = 9;

std::string SettingsFile()
{
    return DataFolder() + "settings.ini";
}

struct CheckField {
    const char* key;
    Control CConfigDlg::*box;
};
// The menu's check entries.
struct FlagField {
    const char* key;
    bool CConfigDlg::*flag;
};
constexpr FlagField kFlagFields[] = {
    {"timestamps", &CConfigDlg::m_bFrameTimes},
    {"reconnect", &CConfigDlg::m_bAutoReopen},
};
struct FolderField {
    const char* key;
    std::string CConfigDlg::*folder;
};
constexpr FolderField kFolderFields[] = {
    {"save_folder", &CConfigDlg::m_saveFolder},
    {"log_folder", &CConfigDlg::m_logFolder},
};

constexpr CheckField kCheckFields[] = {
    {"text_display", &CConfigDlg::m_chkTextDisplay},
    {"text_send", &CConfigDlg::m_chkTextSend},
    {"auto_clear", &CConfigDlg::m_chkAutoClear},
    {"frame_break", &CConfigDlg::m_chkFrameBreak},
};

// A period as the box may hold it: plain decimal digits, above 0.
bool IsPeriod(const Text& text)
{
    if (text.IsEmpty() || text.GetLength() > kMostPeriodDigits) return false;
    for (const char c : text.bytes())
        if (c < '0' || c > '9') return false;
    return AtoI(text) > 0;
}

} // namespace

void CConfigDlg::RestoreSettings()
{
    IniText ini;
    if (LoadIniFile(SettingsFile(), ini) != IniLoad::Read) return;
    PortIdentity remembered;
    for (const IniEntry& e : ini.Entries()) {
        if (e.lineBytes > kLongestLine) continue;
        ApplySetting(Text(e.key), Text(e.value));
        if (e.key == "port") remembered.number = CPortList::PortNumberFromName(Text(e.value));
        if (e.key == kPortDeviceKey) remembered.device = e.value;
        if (e.key == kPortUsbKey) ParseUsbIdentity(e.value, remembered);
    }
    if (!remembered.device.empty() && remembered.number > 0) CheckRememberedPort(remembered);
}

// A remembered name that now means another device (a machine port that moved
// under it, another adapter) or none is not chosen: opening it would reach a
// device the user did not pick.
void CConfigDlg::CheckRememberedPort(const PortIdentity& remembered)
{
    std::vector<SerialPortName> ports;
    if (!m_portList.Enumerate(ports)) ports.clear();
    const PortIdentity now = IdentifyPort(remembered.number, ports, DescribeWith(m_portList));
    if (SamePortDevice(remembered, now)) return;
    m_cboPort.SetCurSel(-1);
    const std::string name = "COM" + std::to_string(remembered.number);
    const std::string was = remembered.serial.empty() ? remembered.device
                                                      : "USB " + remembered.vendorId + ":" + remembered.productId +
                                                            " " + remembered.serial;
    Host().MessageBox(Ui(now.number == 0 ? "上次使用的 " + name + "（" + was + "）现在不存在，未选择串口，请重新选择。"
                                         : "上次使用的 " + name + "（" + was + "）现在是另一个设备 " + now.device +
                                               "，未选择串口，请确认后重新选择。"));
}

void CConfigDlg::ApplySetting(const Text& key, const Text& value)
{
    if (key == Text("port")) {
        if (const int index = m_cboPort.FindItem(value); index >= 0) m_cboPort.SetCurSel(index);
    } else if (key == Text("baud")) {
        for (size_t i = 0; i < kSerialRates.size(); ++i)
            if (value == Text(kSerialRates[i].text)) m_cboBaud.SetCurSel(static_cast<int>(i));
    } else if (key == Text("zoom")) {
        const std::string& v = value.bytes();
        const bool number = !v.empty() && v.size() <= 3 &&
                            v.find_first_not_of("0123456789", v[0] == '-' ? 1 : 0) == std::string::npos &&
                            v != "-";
        if (number && AtoI(value) >= kLeastZoom && AtoI(value) <= kMostZoom) ZoomView(AtoI(value));
    } else if (key == Text("auto_send_ms")) {
        if (!IsPeriod(value)) return;
        m_nAutoSendMs = static_cast<uint32_t>(AtoI(value));
        m_strNum.Format("%d", static_cast<int>(m_nAutoSendMs));
        m_editPeriod.SetWindowText(m_strNum);
        m_strNum.Empty();
    } else {
        const bool flag = value == Text("0") || value == Text("1");
        for (const CheckField& f : kCheckFields)
            if (key == Text(f.key) && flag) (this->*f.box).SetCheck(value == Text("1") ? 1 : 0);
        for (const FlagField& f : kFlagFields)
            if (key == Text(f.key) && flag) this->*f.flag = value == Text("1");
        for (const FolderField& f : kFolderFields)
            if (key == Text(f.key)) this->*f.folder = value.bytes();
    }
}

Text CConfigDlg::SaveSettings()
{
    IniText ini;
    (void)LoadIniFile(SettingsFile(), ini); // a file that cannot be kept is written anew
    const std::vector<IniEntry> had = ini.Entries();
    const auto set = [&](const std::string& key, const std::string& value) {
        std::string section = kSection;
        for (const IniEntry& e : had)
            if (e.key == key) section = e.section; // where the value read stands
        ini.Set(section, key, value);
    };
    if (const int port = m_cboPort.GetCurSel(); port >= 0) {
        const Text name = m_cboPort.GetLBText(port);
        set("port", name.bytes());
        std::vector<SerialPortName> ports;
        if (!m_portList.Enumerate(ports)) ports.clear();
        const PortIdentity id = IdentifyPort(CPortList::PortNumberFromName(name), ports, DescribeWith(m_portList));
        const bool hadUsb = std::any_of(had.begin(), had.end(), [](const IniEntry& e) { return e.key == kPortUsbKey; });
        // A name with no device now is remembered without one: the device an
        // earlier save noted belongs to another name, and checked against
        // this one it would refuse a port the user may well mean.
        set(kPortDeviceKey, id.number != 0 ? id.device : std::string());
        if (!id.serial.empty() || hadUsb)
            set(kPortUsbKey, id.serial.empty() ? std::string() : id.vendorId + ":" + id.productId + ":" + id.serial);
    }
    if (const int baud = m_cboBaud.GetCurSel(); baud >= 0 && baud < static_cast<int>(kSerialRates.size()))
        set("baud", std::string(kSerialRates[static_cast<size_t>(baud)].text));
    for (const CheckField& f : kCheckFields) {
        const int check = (this->*f.box).GetCheck();
        if (check == 0 || check == 1) set(f.key, check == 1 ? "1" : "0");
    }
    if (const Text period = m_editPeriod.GetWindowText(); IsPeriod(period))
        set("auto_send_ms", std::to_string(AtoI(period)));
    for (const FlagField& f : kFlagFields)
        set(f.key, this->*f.flag ? "1" : "0");
    set("zoom", std::to_string(m_nViewZoom));
    for (const FolderField& f : kFolderFields)
        if (const std::string& folder = this->*f.folder; !folder.empty() && folder.find_first_of("\r\n") == std::string::npos)
            set(f.key, folder);
    FileFailure failure = FileFailure::None;
    std::string reason;
    if (SaveIniFile(SettingsFile(), ini, &failure, &reason)) return Text();
    return SaveFailureLine(SettingsFile(), failure, reason);
}
