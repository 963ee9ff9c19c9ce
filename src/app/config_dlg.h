// CConfigDlg: the one dialog of the program and every member it has.
//
// The class is declared here whole; its member functions live in the folder
// of the subsystem that owns them (terminal/, radio/, ...), and OnTimer in
// app/ is a flat dispatch from the timer id to those functions.
#pragma once

#include "platform/control.h"
#include "app/reconnect.h"
#include "app/resource.h"
#include "app/view_menu.h"
#include "platform/text.h"
#include "platform/window.h"
#include "ports/port_list.h"
#include "radio/button_lock.h"
#include "radio/frames.h"
#include "radio/procedure_context.h"
#include "radio/procedure_outcome.h"
#include "radio/procedures.h"
#include "serial/com_port.h"
#include "terminal/session_log.h"

#include <cstdint>
#include <vector>

// The reply text most recently taken by TakeReplyText (radio procedures).
extern Text g_strReply;

class CConfigDlg : public DialogProcedure, public ProcedureContext
{
  public:
    explicit CConfigDlg(WindowHost& host);
    ~CConfigDlg() override;

    WindowHost& Host() { return m_host; }

    // DialogProcedure
    int OnInitDialog() override;
    int PreTranslateMessage(const WindowMessage& message) override;
    void OnCommand(int controlId) override;  // the message map's click entries
    void OnDropDown(int controlId) override; // app/port_selector.cpp
    void OnTimer(unsigned timerId) override; // dispatch to the timer cases
    intptr_t OnMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    intptr_t OnSentMessage(const SentMessage& message, intptr_t lParam) override;
    void OnDestroy() override;

    void DoDataExchange();
    void FillPortSelector();   // start-up step 2
    void RefillPortSelector(); // each time the list opens while the port is closed
    void OnPaint();
    int OnQueryDragIcon();

    // --- Port open and close (app/open_close.cpp) ---
    void OnOpenClose();
    void OnDeviceGone(); // WM_DEVICE_GONE from the port
    void DisableLinkControls();
    void ResetTestButtons();
    void ShowClosedState();

    // --- Persisted files (app/persisted_files.cpp) ---
    void RestoreSendBox();
    void RestoreFrequencies();
    // At shut-down; what it could not save, as a line of the box that tells it.
    Text SaveSendBox();
    void SaveFrequencies() override; // its failure waits for the close (m_strFreqSaveFailure)

    // --- Remembered settings (app/settings_file.cpp) ---
    void RestoreSettings(); // after the two files at start-up
    void ApplySetting(const Text& key, const Text& value);
    void CheckRememberedPort(const PortIdentity& remembered);
    Text SaveSettings(); // at shut-down, after the send box; as SaveSendBox

    // --- Receive view and counters (terminal/receive_view.cpp) ---
    intptr_t OnReceivedByte(uintptr_t wParam, intptr_t lParam); // arrived now
    // keptWaiting: nobody saw a pause before the byte (SentMessage::keptWaiting).
    intptr_t OnReceivedByte(uintptr_t wParam, intptr_t lParam, MonotonicTime arrival, bool keptWaiting = false);
    void OnFrameEnd(unsigned id); // timer 1
    // A frame that goes on without a pause is shown as it grows.
    void OnShowTimer(unsigned id); // timer 11
    void ShowRunningFrame();
    void AutoClearBeforeInsertion();
    void ForgetRunningFrame();
    void OnClearReceive();
    void OnClearCounters();
    void ShowCounter(Control& label, int value);

    // --- Sending and auto-send (terminal/send.cpp) ---
    void OnSend();
    void OnAutoSend();
    void OnAutoSendTimer(unsigned id); // timer 10

    // --- Command exchange (app/exchange.cpp) ---
    void SendHexCommand(const char* hexText);
    void SendFrame(const uint8_t* bytes, int count) override;
    void TakeReplyText();
    int ReplyMatches(int minimum, const char* pattern);
    void LogAtTop(const Text& text) override;
    bool ProbeAnswered();                              // either probe answer in g_strReply
    bool PortOpenOrTell() override;                    // the open-port check of the radio buttons
    void SendRequest(const Request& request) override; // SendHexCommand with a catalogue entry
    int ReplyMatches(const ReplyPattern& pattern);     // with the pattern's minimum length
    const Text& TakeReply() override;
    void TellUser(const Text& text) override;

    // --- One radio procedure at a time (app/procedure_lock.cpp) ---
    // Begin starts the procedure's outcome; End hands it to the observer.
    void BeginRadioProcedure(Procedure procedure);
    void EndRadioProcedure(Ending ending = Ending::Completed);
    bool RadioProcedureRunning() const;
    // Called with each procedure's outcome when it ends (radio/procedure_outcome.h).
    void SetOutcomeObserver(OutcomeObserver observer) { m_outcomes.SetObserver(std::move(observer)); }
    const ProcedureOutcome& LastOutcome() const { return m_outcomes.Last(); }
    // The steps' judgements, as the steps make them.
    void NoteStep(Step step, Verdict verdict, int index = 0) override { m_outcomes.Note(step, verdict, index); }
    RadioValues& OutcomeValues() override { return m_outcomes.Values(); }

    // --- The rest of the procedures' context (radio/procedure_context.h) ---
    bool ProcedureRunning() const override { return RadioProcedureRunning(); }
    void BeginProcedure(Procedure procedure) override { BeginRadioProcedure(procedure); }
    void SetRadioBusy(bool busy) override { m_bRadioBusy = busy ? 1 : 0; }
    void EndProcedure() override;
    void AbandonProcedure(Ending ending) override;
    void ForgetReceived() override { m_strRx.Empty(); }
    void ArmTimer(unsigned id, unsigned ms) override { m_host.SetTimer(id, ms); }
    void KillTimer(unsigned id) override { m_host.KillTimer(id); }
    bool ReopenPort(int baud) override; // at another rate (app/open_close.cpp)
    Text WhyReopenFailed() const override;
    int PortBaud() const override { return m_nBaud; }
    const Text& PortHolders() const override { return m_strPortHolders; }
    void FollowRadioRate(int baud) override; // app/open_close.cpp
    int& LinkRetries() override { return m_nRetries; }
    Control& ControlOf(RadioControl which) override;
    void EnableButton(RadioControl which, bool enable) override; // kept until the procedure ends
    Control& ChannelSelector() override { return m_cboChannel; }
    Control& AirBaudSelector() override { return m_cboAirBaud; }
    Control& PortBaudSelector() override { return m_cboBaud; }
    Control& RadioBaudSelector() override { return m_cboRadioBaud; }
    Control& FrequencyBox(int channel) override { return m_editFreq[channel - 1]; }
    Text& FrequencyText(int channel) override { return m_strFreq[channel - 1]; }
    double& FrequencyMhz(int channel) override { return m_dFreq[channel - 1]; }

    // --- The radio procedures (radio/), on the dialog as their context: the
    // buttons' entries (radio/procedures.h) and the steps of the tables
    // (radio/procedure_steps.h, radio/result_steps.h) ---
    void OnReadSettings() { StartRead(*this); }
    void OnSetFrequencies() { StartProgramming(*this); }
    void OnSwitchRadioBaud() { SwitchRadioBaud(*this); }
    void OnSwitchChannel() { SwitchChannel(*this); }
    void OnSwitchAirBaud() { SwitchAirBaud(*this); }
    void OnStartTest() { StartTest(*this); }
    void OnStopTest() { StopTest(*this); }
    void OnDefaultFrequencies() { FillDefaultFrequencies(*this); }
    void OnLinkTimer(unsigned id);    // timers 2-9
    void OnChainTimer(unsigned id);   // the read and programming
    void OnSettingTimer(unsigned id); // 17-27, 38-42

    // --- The receive view's menu, one table (app/view_menu.cpp) ---
    void SetupViewMenu(); // hands the entries in their present state to the host
    bool RunViewMenuEntry(const ViewMenuEntry* entry);
    void OnFind();
    void OnZoomIn();
    void OnZoomOut();
    void OnZoomReset();
    void ZoomView(int steps); // within kLeastZoom..kMostZoom

    // --- About and the guide (app/about.cpp) ---
    void OnAbout();
    void OnOpenGuide();
    void OnLinkTest(); // app/link_test_entry.cpp

    // --- The receive view's menu: save, session log, frame times (terminal/session_tools.cpp) ---
    void OnSaveView();
    void OnStartLog();
    void OnStopLog();
    void OnToggleFrameTimes();
    void NoteReceivedByte(uint8_t byte, MonotonicTime arrival); // before the byte is rendered
    void NoteFrameEnd();                 // timer 1
    void LogReceivedByte(uint8_t byte);
    void LogSentFrame(const uint8_t* bytes, int count);
    void LogViewLine(const Text& text);
    void ReportLogFailure();
    // A line of the program's own at the end of the view, with the time of
    // day, and in the session log ("设备已断开").
    void MarkInView(const char* utf8);
    std::optional<std::string> AskForTextFile(const Text& caption, const Text& suggested, std::string& folder);
    // Every append at the end of the view goes through here.
    void AppendToView(const Text& text);

    // --- Reopening a port whose device came back (app/reconnect.cpp) ---
    void OnToggleAutoReopen();
    void RememberOpenedPort();
    void WatchForReturn(); // the port was closed because its device went away
    void OnReconnectTimer(unsigned id);
    void SelectPort(const Text& name);
    // The port the command line named, opened once the dialog is up.
    void OpenStartPort();
    int PortNumberNamed(const std::string& name);

    // ---- Members, in declaration order ----
    // 1. Control objects, bound by DoDataExchange in this order.
    Control m_btnStopTest;        // 1047
    Control m_btnStartTest;       // 1045
    Control m_cboAirBaud;         // 1046
    Control m_btnSwitchAirBaud;   // 1042
    Control m_icoPortOpen;        // 1044
    Control m_icoPortClosed;      // 1043
    Control m_btnSet;             // 1029
    Control m_btnSend;            // 1022
    Control m_btnRead;            // 1028
    Control m_btnSwitchChannel;   // 1033
    Control m_btnSwitchRadioBaud; // 1031
    Control m_lblTxFrames;        // 1011
    Control m_lblTxBytes;         // 1012
    Control m_lblRxFrames;        // 1009
    Control m_lblRxBytes;         // 1010
    Control m_viewRx;             // 1000
    Control m_editPeriod;         // 1019
    Control m_editSend;           // 1025
    Control m_editFreq[8];        // 1034-1041, channel k at index k-1 (bound 1041 first)
    Control m_cboChannel;         // 1032
    Control m_cboRadioBaud;       // 1030
    Control m_chkTextSend;        // 1013
    Control m_chkFrameBreak;      // 1006
    Control m_chkAutoSend;        // 1016
    Control m_chkAutoClear;       // 1004
    Control m_chkTextDisplay;     // 1005
    Control m_cboPort;            // 1001
    Control m_cboBaud;            // 1002
    Control m_btnOpenClose;       // 1003
    // 2.-3.
    CComPort m_comPort;
    CPortList m_portList;
    // 4.-10. Port settings.
    int m_nBaud = 0;
    int m_nPort = 0;
    int m_nRetries = 0;
    char m_cParity = 0;
    int m_nDataBits = 0;
    int m_nStopBits = 0;
    uint32_t m_dwCommEvents = 0;
    // 11.-14. Texts.
    Text m_strByte;
    Text m_strRx;
    Text m_strNum;
    Text m_strFreq[8];
    // 15. Counters: frames received, bytes received, frames sent, bytes sent.
    int m_nRxFrames = 0;
    int m_nRxBytes = 0;
    int m_nTxFrames = 0;
    int m_nTxBytes = 0;
    // 16.-21.
    uint32_t m_nAutoSendMs = 0;
    double m_dFreq[8] = {};
    int m_bPortOpen = 0;
    int m_bRadioBusy = 0;
    int m_bAutoSend = 0;
    int m_hIcon = 0;
    RadioButtonLock m_radioLock;
    OutcomeRecorder m_outcomes;
    // The running frame: timer 11 armed; part of it already in the view.
    bool m_bShowArmed = false;
    bool m_bFrameShown = false;
    // The receive view's menu: the session log and the frame times.
    SessionLog m_sessionLog;
    bool m_bFrameTimes = false;
    bool m_bFrameRunning = false;
    int64_t m_nFrameStartMs = 0;
    MonotonicTime m_tFrameEnds{}; // the running frame's end, unless a byte comes first
    bool m_bFrameLogged = false;    // the log has had a byte of the running frame
    bool m_bViewMidLine = false;    // the view's text does not end in a line break
    // Where the prompts of 保存接收区 and of the session log start: the
    // folder each last saved in (file system bytes; remembered in settings.ini).
    std::string m_saveFolder;
    std::string m_logFolder;
    // Reopening when the device comes back: off until the user turns it on.
    bool m_bAutoReopen = false;
    PortIdentity m_openedPort;
    // Other processes that had the port's device open when it was opened
    // (CP936, "ModemManager (812)"): they may take the radio's answers.
    Text m_strPortHolders;
    std::string m_strStartPort; // COMn or a device path from the command line
    int m_nViewZoom = 0;
    Text m_strFreqSaveFailure; // the last save of frequency.txt failed: told at the close        // the receive view's text, sizes above the dialog's

  private:
    WindowHost& m_host;
};

// Counters are signed 32-bit and wrap beyond 2,147,483,647 without UB.
inline int AddWrapping(int counter, int amount)
{
    return static_cast<int>(static_cast<uint32_t>(counter) + static_cast<uint32_t>(amount));
}
