// The receive view on the system's rich edit: received text appended at the
// end, the procedures' lines inserted at the start, its text, its line count,
// the search through it and the size of its text.
//
// Cost per insertion must not grow with what the view holds, also when
// frames run on in one paragraph for megabytes: a rich edit lays out and
// measures a paragraph whole on every change to it. So no paragraph is kept
// longer than a shown line: the view cuts what goes in where it wraps anyway
// (WrapPointsWin32: the system's own rule), notes each cut, and leaves the
// cuts out of its text, a copy and a search. Text goes in at the end with the
// view's drawing off, and only what changed in sight is drawn again. A new
// width or font cuts everything again.
//
// The view follows the data while the user has it at its end; scrolled away
// to read, or with text selected, it stays where it is. Received text, as it
// comes in batch after batch, goes in at most once a screen frame
// (AppendSoon, then ApplyPending from the host's timer); anything that reads
// or edits the view puts it in first.
//
// It keeps at most kKeptViewCharacters in kKeptViewLines (shown_text.h):
// past either the oldest quarter goes, and a marker line stands in its place.
#pragma once

#include "platform/text.h"

#include "win32/wrap_points_win32.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct HWND__;

class ReceiveViewWin32
{
  public:
    // The rich edit control (an HWND), set up here for plain text without a limit.
    explicit ReceiveViewWin32(HWND__* control);
    ~ReceiveViewWin32();
    ReceiveViewWin32(const ReceiveViewWin32&) = delete;
    ReceiveViewWin32& operator=(const ReceiveViewWin32&) = delete;

    void InsertAtStart(const Text& text);
    void AppendAtEnd(const Text& text);
    // As AppendAtEnd, but the text waits for ApplyPending to go in with what follows.
    void AppendSoon(const Text& text);
    bool HasPending() const { return !m_pending.bytes().empty(); }
    void ApplyPending();
    // Line breaks as CR LF; the cuts are no line breaks.
    Text GetText();
    void SetText(const Text& text);
    // Lines as shown; 1 when empty.
    int LineCount();

    // Selects a match of `needle` in the text as shown (any case), across
    // cuts: at the selection's start (step 0), after it (1) or before it
    // (-1), round the end; its number from 1 and the number of matches.
    std::pair<int, int> Find(const std::wstring& needle, int step);
    // The text `steps` points larger (smaller below 0) than the dialog's.
    void SetZoom(int steps);
    // A turn of the wheel with Ctrl held: +1 away from the user, -1 towards.
    std::function<void(int)> onCtrlWheel;
    // Smaller bounds, for tests.
    void SetKeptCharacters(long count) { m_keptCharacters = count; }
    void SetKeptLines(long count) { m_keptLines = count; }

    // The window procedure's work for the control, public for it.
    intptr_t Handle(unsigned message, uintptr_t wParam, intptr_t lParam, bool& handled);

  private:
    struct Laid {
        std::wstring text;      // with a CR at each cut
        std::vector<long> cuts; // offsets of those CRs in it
    };
    Laid Lay(std::wstring_view text, size_t firstCutFrom = 0);
    void AppendNow(const std::wstring& added);
    // The text of the view's last line, from its start: what text added at the end joins.
    std::wstring LastLine();
    long DropOldest();
    // No text, no cuts.
    void Clear();
    void Rewrap();
    // The view's characters as it keeps them (paragraphs ended by CR).
    std::wstring Characters() const;
    std::wstring WithoutCuts(const std::wstring& characters, long from) const;
    long TrueOffset(long position) const;
    long PositionOf(long offset) const;
    void CopySelection();
    // Runs a user's edit, the cuts it removes and moves kept in step.
    intptr_t UserEdit(unsigned message, uintptr_t wParam, intptr_t lParam);
    void JoinAtCaret(bool back);
    void Replace(long from, long to, const std::wstring& text);

    HWND__* m_control;
    Text m_pending;
    WrapPointsWin32 m_wrap;
    std::vector<long> m_cuts; // offsets of the CRs the view put in, ascending
    long m_length = 0;        // characters the control holds
    std::wstring m_lastLine;  // the text of its last line, when known
    bool m_lastLineKnown = true;
    long m_keptCharacters;
    long m_keptLines;
    bool m_ownEdit = false;
    long m_basePoints = 0; // the dialog's text size in twips, before any zoom
    int m_zoomSteps = 0;
};
