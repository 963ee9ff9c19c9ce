#include "app/config_dlg.h"
#include "app/save_failure_text.h"
#include "platform/data_folder.h"
#include "platform/stdio_file.h"

// The send box and the eight frequency texts carried from one run to the
// next. File problems are silent: a file that cannot be opened is skipped.

namespace
{

std::string SendBoxFile()
{
    return DataFolder() + "digitalserial.txt";
}

std::string FrequencyFile()
{
    return DataFolder() + "frequency.txt";
}

// A multi-line edit may hand out its line breaks as CR LF; the text-mode
// writer turns every LF into CR LF, so a CR LF would be stored as CR CR LF
// and come back with a stray CR. Keep one CR LF per line break.
void LineBreaksAsLf(Text& text)
{
    std::string& s = text.bytes();
    size_t out = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
        s[out++] = s[i];
    }
    s.resize(out);
}

} // namespace

void CConfigDlg::RestoreSendBox()
{
    StdioFile file;
    if (!file.Open(SendBoxFile(), StdioFile::ReadCreate)) return;
    m_strNum.Empty();
    if (file.ReadString(m_strNum)) m_editSend.SetWindowText(m_strNum);
    m_strNum.Empty();
    file.Close();
}

void CConfigDlg::RestoreFrequencies()
{
    StdioFile file;
    if (!file.Open(FrequencyFile(), StdioFile::ReadCreate)) return;
    for (int k = 1; k <= 8; ++k) {
        // ReadString leaves the text empty when no line is left.
        if (file.ReadString(m_strFreq[k - 1])) m_editFreq[k - 1].SetWindowText(m_strFreq[k - 1]);
    }
    file.Close();
}

Text CConfigDlg::SaveSendBox()
{
    StdioFile file;
    if (!file.Open(SendBoxFile(), StdioFile::WriteTruncate)) return SaveFailureLine(SendBoxFile(), file.LastFailure(), file.SystemReason());
    m_strNum = m_editSend.GetWindowText();
    LineBreaksAsLf(m_strNum);
    m_strNum += "\n";
    file.Write(m_strNum);
    m_strNum.Empty();
    return file.Close() ? Text() : SaveFailureLine(SendBoxFile(), file.LastFailure(), file.SystemReason());
}

// A failure is kept for the close, where it is told with the others: the
// radio is being programmed now, and the file only matters at the next start.
void CConfigDlg::SaveFrequencies()
{
    StdioFile file;
    m_strFreqSaveFailure.Empty();
    if (!file.Open(FrequencyFile(), StdioFile::WriteTruncate)) {
        m_strFreqSaveFailure = SaveFailureLine(FrequencyFile(), file.LastFailure(), file.SystemReason());
        return;
    }
    for (int k = 1; k <= 8; ++k) {
        file.Write(m_strFreq[k - 1]);
        file.Write(Text("\n"));
    }
    if (!file.Close()) m_strFreqSaveFailure = SaveFailureLine(FrequencyFile(), file.LastFailure(), file.SystemReason());
}
