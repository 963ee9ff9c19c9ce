// Monitor: the dialog as a terminal on standard output. The receive path is
// the dialog's own (each byte into the accumulation, a pause of 50 ms ends a
// frame); each frame becomes one line with its time, its gap to the line
// before and its direction. A frame that runs on is shown in pieces as the
// dialog's view shows it, each its own line with its own time, marked RX+ (or
// "continued" in JSON) when it goes on from the one before.
//
//     t+1234ms gap 152ms RX 55 AB 02 20 00 22
//     2026-12-25T02:40:01.123Z t+1290ms gap 56ms TX 55 AA 03 24 00 00 27   (--timestamps)
//     {"t":"2026-12-25T02:40:01.123Z","dir":"rx","gap_ms":56,"hex":"4F 4B","text":"OK","continued":false}
//
// A line's time is the arrival of its own first byte, as the serial line
// stamped the read that got it, on the loop's clock (milliseconds of the
// monotonic clock), t+ counted from the monitor's start; the time of day is
// the start's time of day plus that, so it never jumps when the wall clock is
// set. The gap runs from the end of the line before (its last byte, or the
// moment a line was sent). Lines come in time order: what has come of a
// running frame is shown before a line is sent.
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
    // One line of input (UTF-8): its characters and the options' line end, or
    // with --send-hex the bytes its hex pairs spell. False, with the reason,
    // for hex that is not pairs of hex digits: nothing is sent.
    bool SendLine(const std::string& utf8Line, std::string& why);
    // Bytes as they are (a file's).
    void SendBytes(const std::string& bytes);

    static std::string FormatWallTime(int64_t msSince1970);
    // The bytes as text: CP936 characters, control bytes and bytes that are no
    // character as \xNN (\r \n \t \\ as such).
    static std::string ShownText(const std::string& bytes);
    // Hex pairs to bytes; false when the text is not whole pairs of hex digits.
    static bool ParseHexPairs(const std::string& text, std::string& bytes);

  private:
    void SendWaiting();
    void SendNow(const std::string& bytes);
    void OnPiece(const HeadlessHost::Piece& piece);
    void Emit(int64_t firstMs, int64_t lastMs, bool tx, const std::string& bytes, bool continued);

    HeadlessHost& m_host;
    CConfigDlg& m_dlg;
    MonitorOptions m_options;
    int64_t m_startMs;     // loop clock
    int64_t m_wallStartMs; // time of day then
    int64_t m_lastEndMs;
    LineSink m_sink;
    // Byte runs not yet handed to the port: it holds one write request at a
    // time, and a second one given before the first was taken would replace it.
    std::deque<std::string> m_waiting;
};
