// The command exchange every radio procedure is built from, as the dialog
// gives it to the procedures' context: send a frame and count it, take what
// arrived during the reply window, look for the reply pattern in it, and log
// the outcome at the top of the receive view.
#include "app/config_dlg.h"
#include "radio/reply_judging.h"
#include "platform/hex_codec.h"

namespace
{

// Holds the longest catalogued request (10 bytes) with room to spare.
constexpr int kRequestBufferSize = 16;

} // namespace

void CConfigDlg::SendHexCommand(const char* hexText)
{
    uint8_t buffer[kRequestBufferSize];
    const int count = HexTextToBytes(Text(hexText), buffer, kRequestBufferSize);
    SendFrame(buffer, count);
}

void CConfigDlg::SendRequest(const Request& request)
{
    // The catalogue's texts are literals, so their data is terminated.
    SendHexCommand(request.text.data());
}

void CConfigDlg::SendFrame(const uint8_t* bytes, int count)
{
    // The port engine reports a failed write itself; the frame counts anyway.
    m_comPort.WriteBytes(bytes, count);
    LogSentFrame(bytes, count);
    m_nTxFrames = AddWrapping(m_nTxFrames, 1);
    m_nTxBytes = AddWrapping(m_nTxBytes, count);
    ShowCounter(m_lblTxFrames, m_nTxFrames);
    ShowCounter(m_lblTxBytes, m_nTxBytes);
}

const Text& CConfigDlg::TakeReply()
{
    TakeReplyText();
    return g_strReply;
}

void CConfigDlg::TakeReplyText()
{
    g_strReply = m_strRx;
    m_strRx.Empty();
    // Drops the space after the last hex byte: a lone acknowledgement reads
    // exactly "55 AB 02 20 00 22".
    g_strReply.TrimLeft();
    g_strReply.TrimRight();
}

// The pattern counts only where it begins a whole frame with the right checksum.
int CConfigDlg::ReplyMatches(int minimum, const char* pattern)
{
    return Matches(g_strReply, ReplyPattern{pattern, minimum}) ? 1 : 0;
}

int CConfigDlg::ReplyMatches(const ReplyPattern& pattern)
{
    return Matches(g_strReply, pattern) ? 1 : 0;
}

// The probe's answer carries either of two data values; they mean the same.
bool CConfigDlg::ProbeAnswered()
{
    return ::ProbeAnswered(g_strReply);
}

// Newest message first; received data goes to the other end of the view.
void CConfigDlg::LogAtTop(const Text& text)
{
    m_viewRx.InsertAtStart(text);
    LogViewLine(text);
}

void CConfigDlg::TellUser(const Text& text)
{
    Host().MessageBox(text);
}

bool CConfigDlg::PortOpenOrTell()
{
    if (m_comPort.HasPort()) return true;
    Host().MessageBox(Ui("请先打开串口"));
    return false;
}
