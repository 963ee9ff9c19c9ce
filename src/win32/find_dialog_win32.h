// The receive view's search on Windows: the system's own find box (as
// Notepad's), modeless over the dialog. 查找下一个 finds the next match in the
// direction the box says (down: next, up: previous); the box's caption shows
// the match's number and the number of matches, or that there is none.
#pragma once

#include <functional>
#include <string>
#include <utility>

struct HWND__;
struct tagMSG;

class FindDialogWin32
{
  public:
    // find(text, step) selects a match: the next (1) or the one before (-1);
    // gives its number and the number of matches (0 and 0: none).
    using FindFn = std::function<std::pair<int, int>(const std::wstring& text, int step)>;

    FindDialogWin32();
    ~FindDialogWin32();
    FindDialogWin32(const FindDialogWin32&) = delete;
    FindDialogWin32& operator=(const FindDialogWin32&) = delete;

    // Shows the box owned by `owner` (or brings it to the front), its field selected.
    void Open(HWND__* owner, FindFn find);
    void Close();
    HWND__* Box() const { return m_box; }
    // The box's own keys (Tab, Enter, Escape); true when it took the message.
    bool TakesMessage(tagMSG* msg) const;
    // The owner's message from the box; true when it was one.
    bool Handle(unsigned message, intptr_t lParam);
    // Searches again for what the box holds: the next (1) or the one before (-1).
    void Again(int step);

  private:
    void ShowCount(std::pair<int, int> found);

    unsigned m_message;
    HWND__* m_box = nullptr;
    FindFn m_find;
    std::wstring m_caption; // the box's own
    wchar_t m_text[256] = {};
    void* m_request; // FINDREPLACEW, alive as long as the box
};
