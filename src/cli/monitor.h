// Monitor: the dialog as a terminal on standard output. The receive path is
// the dialog's own (each byte into the accumulation, a pause of 50 ms ends a
// frame); each frame becomes one line with its time, its gap to the previous
// frame and its direction. Lines given to Send go out as the send box sends.
//
//     t+1234ms gap 152ms RX 55 AB 02 20 00 22
//     2026-12-25T02:40:01.123Z t+1290ms gap 56ms TX 55 AA 03 24 00 00 27   (--timestamps)
//
// t+ counts from the monitor's start, the gap from the end of the frame
// before (its last byte, or the moment a line was sent).
#pragma once

#include "app/config_dlg.h"
#include "cli/commands.h"
#include "cli/headless_host.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

class Monitor
{
  public:
    using LineSink = std::function<void(const std::string&)>;

    // wallStartMs: the time of day at the loop's Now(), in ms since 1970 (UTC).
    Monitor(HeadlessHost& host, CConfigDlg& dlg, const MonitorOptions& options, int64_t wallStartMs,
            LineSink sink);
    ~Monitor();
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    // The dialog, started, becomes a terminal at the options' rate: the port
    // is opened as the open button does, and no radio is looked for. Empty
    // when open; otherwise the dialog's box text (UTF-8).
    std::string Open();
    // The receive view's choices for the options (Open makes them too).
    void SetUpView();
    // One line of input (UTF-8), as text or as hex pairs. Lines wait their
    // turn: the port holds one write request at a time, and a second one
    // given before the first was taken would replace it.
    void Send(const std::string& utf8Line);

    static std::string FormatWallTime(int64_t msSince1970);

  private:
    void SendWaiting();
    void SendNow(const std::string& utf8Line);
    void OnFrame(const HeadlessHost::Frame& frame);
    void Emit(int64_t firstMs, int64_t lastMs, const char* direction, const std::string& data);
    std::string Shown(const Text& bytes) const; // escaped text, or hex pairs

    HeadlessHost& m_host;
    CConfigDlg& m_dlg;
    MonitorOptions m_options;
    int64_t m_startMs;     // loop clock
    int64_t m_wallStartMs; // time of day then
    int64_t m_lastEndMs;
    LineSink m_sink;
    std::deque<std::string> m_waiting; // input lines not yet handed to the port
};
