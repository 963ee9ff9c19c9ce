// The receive view on the system's rich edit: received text appended at the
// end, the procedures' lines inserted at the start, its text and its line
// count for the dialog.
//
// The view follows the data while the user has it at its end; scrolled away
// to read, or with text selected, it stays where it is and only the part of
// it that changed is drawn again. Received text, as it comes in batch after
// batch, goes in at most once a screen frame (AppendSoon, then ApplyPending
// from the host's timer); anything that reads or edits the view puts it in first.
#pragma once

#include "platform/text.h"

#include <string>

struct HWND__;

class ReceiveViewWin32
{
  public:
    // The rich edit control (an HWND), set up here for plain text without a limit.
    explicit ReceiveViewWin32(HWND__* control);

    void InsertAtStart(const Text& text);
    void AppendAtEnd(const Text& text);
    // As AppendAtEnd, but the text waits for ApplyPending to go in with what follows.
    void AppendSoon(const Text& text);
    bool HasPending() const { return !m_pending.bytes().empty(); }
    void ApplyPending();
    // Line breaks as CR LF.
    Text GetText();
    void SetText(const Text& text);
    // Lines as shown; 1 when empty.
    int LineCount();

  private:
    void AppendNow(const Text& text);

    HWND__* m_control;
    Text m_pending;
};
