#include "app/config_dlg.h"
#include "platform/data_folder.h"
#include "platform/stdio_file.h"

// The port, the baud rate, the display and send forms, auto-clear, the frame
// line break and the auto-send period, carried from one run to the next in a
// file of their own. A missing file leaves the start-up state as it is; a
// field whose value is odd is passed over and the rest still apply. Like the
// two text files, problems with it are silent.

namespace
{

constexpr int kMostLines = 100;
constexpr int kLongestLine = 256;
constexpr int kMostPeriodDigits = 9;

std::string SettingsFile()
{
    return DataFolder() + "settings.ini";
}

const char* const kBaudRates[] = {"9600", "19200", "38400"};

struct CheckField {
    const char* key;
    Control CConfigDlg::*box;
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
    StdioFile file;
    if (!file.Open(SettingsFile(), StdioFile::ReadExisting)) return;
    Text line;
    for (int n = 0; n < kMostLines && file.ReadString(line); ++n) {
        if (line.GetLength() > kLongestLine) continue;
        const int equals = line.Find('=');
        if (equals <= 0) continue;
        Text key = line.Left(equals), value = line.Mid(equals + 1);
        key.TrimLeft().TrimRight();
        value.TrimLeft().TrimRight();
        ApplySetting(key, value);
    }
    file.Close();
}

void CConfigDlg::ApplySetting(const Text& key, const Text& value)
{
    if (key == Text("port")) {
        if (const int index = m_cboPort.FindItem(value); index >= 0) m_cboPort.SetCurSel(index);
    } else if (key == Text("baud")) {
        for (int i = 0; i < 3; ++i)
            if (value == Text(kBaudRates[i])) m_cboBaud.SetCurSel(i);
    } else if (key == Text("auto_send_ms")) {
        if (!IsPeriod(value)) return;
        m_nAutoSendMs = static_cast<uint32_t>(AtoI(value));
        m_strNum.Format("%d", static_cast<int>(m_nAutoSendMs));
        m_editPeriod.SetWindowText(m_strNum);
        m_strNum.Empty();
    } else {
        for (const CheckField& f : kCheckFields)
            if (key == Text(f.key) && (value == Text("0") || value == Text("1")))
                (this->*f.box).SetCheck(value == Text("1") ? 1 : 0);
    }
}

void CConfigDlg::SaveSettings()
{
    Text settings("[k360]\n");
    if (const int port = m_cboPort.GetCurSel(); port >= 0)
        settings += "port=" + m_cboPort.GetLBText(port) + "\n";
    if (const int baud = m_cboBaud.GetCurSel(); baud >= 0 && baud < 3)
        settings += Text("baud=") + kBaudRates[baud] + "\n";
    for (const CheckField& f : kCheckFields) {
        const int check = (this->*f.box).GetCheck();
        if (check == 0 || check == 1) settings += FormatText("%s=%d\n", f.key, check);
    }
    if (const Text period = m_editPeriod.GetWindowText(); IsPeriod(period))
        settings += FormatText("auto_send_ms=%d\n", AtoI(period));
    StdioFile file;
    if (!file.Open(SettingsFile(), StdioFile::WriteTruncate)) return;
    file.Write(settings);
    file.Close();
}
