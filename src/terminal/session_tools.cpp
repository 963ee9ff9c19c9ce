// The receive view's own menu: save what the view shows, log the session to
// a file, show the time before each received frame, and reopen the port when
// its device comes back. With none of them chosen, nothing of the receive
// path changes: the frame times and the log only watch it.
#include "app/config_dlg.h"

#include "app/save_failure_text.h"
#include "platform/encoding.h"
#include "platform/stdio_file.h"

#include <algorithm>
#include <chrono>

namespace
{

// The view's text for a file: UTF-8, each line break one LF (which the
// text-mode file stores as CR LF).
Text ViewTextForFile(const Text& cp936)
{
    std::string lf;
    lf.reserve(cp936.bytes().size());
    const std::string& bytes = cp936.bytes();
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
            lf += '\n'; // a lone CR breaks the line in the view too
            continue;
        }
        lf += bytes[i];
    }
    return Text(Cp936ToUtf8(lf));
}

// The folder of a path, as the prompt starts in it next time.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

} // namespace

// A text file to write, the prompt starting where the last of its kind went.
std::optional<std::string> CConfigDlg::AskForTextFile(const Text& caption, const Text& suggested,
                                                      std::string& folder)
{
    WindowHost::SaveFilePrompt prompt{caption, suggested, folder, Ui("文本文件 (*.txt);;所有文件 (*)")};
    std::optional<std::string> path = Host().AskSaveFileName(prompt);
    if (path) folder = FolderOf(*path);
    return path;
}

// A write that failed stopped the log: told once, and the menu offers to start again.
void CConfigDlg::ReportLogFailure()
{
    SetupViewMenu();
    Host().MessageBox(Ui("写入会话记录失败，已停止记录：") + m_sessionLog.Failure());
}

void CConfigDlg::OnSaveView()
{
    const std::optional<std::string> path = AskForTextFile(Ui("保存接收区"), Ui("接收区.txt"), m_saveFolder);
    if (!path) return;
    StdioFile file;
    bool saved = file.Open(*path, StdioFile::WriteTruncate);
    if (saved) {
        file.Write(ViewTextForFile(m_viewRx.GetWindowText()));
        saved = file.Close();
    }
    if (!saved)
        Host().MessageBox(Ui("无法保存接收区到此文件：") + SaveFailureText(file.LastFailure(), file.SystemReason()));
}

void CConfigDlg::OnStartLog()
{
    const std::optional<std::string> path = AskForTextFile(Ui("记录会话到文件"), Ui("会话记录.txt"), m_logFolder);
    if (!path) return;
    Text why;
    if (!m_sessionLog.Start(*path, why)) Host().MessageBox(Ui("无法创建记录文件：") + why);
    SetupViewMenu();
}

void CConfigDlg::OnStopLog()
{
    m_sessionLog.Stop();
    SetupViewMenu();
}

void CConfigDlg::OnToggleFrameTimes()
{
    m_bFrameTimes = !m_bFrameTimes;
    SetupViewMenu();
}

void CConfigDlg::NoteReceivedByte(uint8_t byte, MonotonicTime arrival)
{
    if (!m_bFrameRunning) {
        m_bFrameRunning = true;
        // The time of day the first byte came, however late it was handled.
        const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(Host().MonotonicNow() - arrival);
        m_nFrameStartMs = Host().WallClockMs() - std::max<int64_t>(since.count(), 0);
        // The accumulation belongs to a radio exchange while one runs: its
        // replies are matched as they came.
        if (m_bFrameTimes && m_bRadioBusy == 0) {
            m_strRx += "[";
            m_strRx += Text(LocalTimeOfDayText(m_nFrameStartMs));
            m_strRx += "] ";
        }
    }
    if (m_sessionLog.Active()) LogReceivedByte(byte);
}

// The frame's line starts with the first byte the log sees (a frame already
// running when the log starts keeps its own time); after an entry that came
// in between, the rest goes on in a line timed by its own first byte.
void CConfigDlg::LogReceivedByte(uint8_t byte)
{
    bool written = true;
    if (!m_sessionLog.ReceivedLineOpen())
        written = m_sessionLog.StartReceived(m_bFrameLogged ? Host().WallClockMs() : m_nFrameStartMs);
    m_bFrameLogged = true;
    if (!written || !m_sessionLog.ReceivedByte(byte)) ReportLogFailure();
}

void CConfigDlg::NoteFrameEnd()
{
    m_bFrameRunning = false;
    m_bFrameLogged = false;
    if (m_sessionLog.Active() && !m_sessionLog.EndReceived()) ReportLogFailure();
}

void CConfigDlg::LogSentFrame(const uint8_t* bytes, int count)
{
    if (!m_sessionLog.Active()) return;
    if (!m_sessionLog.Frame(Host().WallClockMs(), LogEntry::Sent, bytes, count > 0 ? size_t(count) : 0))
        ReportLogFailure();
}

void CConfigDlg::LogViewLine(const Text& text)
{
    if (!m_sessionLog.Active()) return;
    if (!m_sessionLog.Line(Host().WallClockMs(), text)) ReportLogFailure();
}

void CConfigDlg::MarkInView(const char* utf8)
{
    const Text line = Ui(utf8);
    Text shown = m_bViewMidLine ? Text("\r\n") : Text();
    shown += "[" + Text(LocalTimeOfDayText(Host().WallClockMs())) + "] " + line + "\r\n";
    AppendToView(shown);
    LogViewLine(line);
}
