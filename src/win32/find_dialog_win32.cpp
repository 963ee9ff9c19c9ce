/*
 * Runs the system's modeless find box and passes its requests to the caller's search function. The
 * box writes the text and flags into a FINDREPLACEW owned here and sends the owner a registered
 * message; the owner must hand that to Handle, and its message loop must offer messages to
 * TakesMessage. The count found goes into the box's caption.
 */
#include "win32/find_dialog_win32.h"

#include "win32/widget_text_win32.h"
#include "win32/windows_api.h"

#include <commdlg.h>

#include <iterator>

FindDialogWin32::FindDialogWin32()
    : m_message(RegisterWindowMessageW(FINDMSGSTRINGW)), m_request(new FINDREPLACEW{})
{
}

FindDialogWin32::~FindDialogWin32()
{
    // The box goes first, as it uses the request and m_text while it is up.
    Close();
    delete static_cast<FINDREPLACEW*>(m_request);
}

void FindDialogWin32::Open(HWND__* owner, FindFn find)
{
    // Replaced even when the box is already open, so the latest caller's function does the search.
    m_find = std::move(find);
    if (m_box != nullptr) {
        SetActiveWindow(m_box);
        SendMessageW(m_box, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(m_box, 0x480)), TRUE);
        return;
    }
    auto* request = static_cast<FINDREPLACEW*>(m_request);
    *request = FINDREPLACEW{};
    request->lStructSize = sizeof *request;
    request->hwndOwner = owner;
    // Any case, as the view shows it: no case or word options to offer.
    request->Flags = FR_DOWN | FR_HIDEMATCHCASE | FR_HIDEWHOLEWORD;
    request->lpstrFindWhat = m_text;
    request->wFindWhatLen = static_cast<WORD>(std::size(m_text));
    m_box = FindTextW(request);
    // Kept before a count is added, so that each new count replaces the last one.
    if (m_box != nullptr) m_caption = ControlText(m_box);
}

void FindDialogWin32::Close()
{
    if (m_box != nullptr) DestroyWindow(m_box);
    m_box = nullptr;
}

bool FindDialogWin32::TakesMessage(tagMSG* msg) const
{
    return m_box != nullptr && IsDialogMessageW(m_box, msg);
}

bool FindDialogWin32::Handle(unsigned message, intptr_t lParam)
{
    if (message != m_message) return false;
    const auto* request = reinterpret_cast<const FINDREPLACEW*>(lParam);
    if ((request->Flags & FR_DIALOGTERM) != 0) {
        // The box is closing by itself, so only the handle is dropped.
        m_box = nullptr;
    } else if ((request->Flags & FR_FINDNEXT) != 0) {
        Again((request->Flags & FR_DOWN) != 0 ? 1 : -1);
    }
    return true;
}

void FindDialogWin32::Again(int step)
{
    // m_text outlives the box, so the search can be repeated after it has closed.
    if (!m_find || m_text[0] == L'\0') return;
    ShowCount(m_find(m_text, step));
}

void FindDialogWin32::ShowCount(std::pair<int, int> found)
{
    // With the box closed the match is still selected, but there is no caption to show the count
    // in.
    if (m_box == nullptr) return;
    const std::wstring count = found.second == 0
                                   ? std::wstring(L"未找到")
                                   : std::to_wstring(found.first) + L"/" + std::to_wstring(found.second);
    SetWindowTextW(m_box, (m_caption + L" \u2014 " + count).c_str());
    if (found.second == 0) MessageBeep(MB_ICONASTERISK);
}
