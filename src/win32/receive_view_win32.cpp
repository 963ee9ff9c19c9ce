/*
 * Shows a growing text in a rich edit control and breaks long lines itself, by putting in CRs of
 * its own whose positions are kept in m_cuts. Text going out passes through WithoutCuts, so these
 * breaks show but are not read, copied or searched. Queued text goes in through ApplyPending and
 * AppendNow, which lays out the last line again and lets DropOldest trim the start. A window
 * subclass sends the user's edits through Handle and UserEdit. Whatever changes the control must
 * leave m_cuts sorted, and m_length, m_cuts and m_lastLine in step with it.
 */
#include "win32/receive_view_win32.h"

#include "platform/shown_text.h"
#include "win32/widget_text_win32.h"
#include "win32/windows_api.h"

#include <commctrl.h>
#include <richedit.h>

#include <algorithm>

namespace
{

// The pieces around the caret a delete key may reach: a word to delete may span cuts.
constexpr long kJoinPieces = 64;

// Whether the view shows its last line: nothing to scroll, or scrolled to the bottom.
bool ViewAtEnd(HWND w)
{
    SCROLLINFO bar{};
    bar.cbSize = sizeof bar;
    bar.fMask = SIF_ALL;
    // With nMax 1000 and a page of 200, position 797 counts as the bottom (1001 > 1000) and 796
    // does not.
    if (!GetScrollInfo(w, SB_VERT, &bar) || bar.nPage == 0) return true;
    // A few pixels short of the bottom is still the bottom.
    return bar.nPos + static_cast<int>(bar.nPage) + 4 > bar.nMax;
}

// Every line break as the one CR a rich edit keeps for it.
std::wstring WithCrOnly(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        // The CR of a CR LF pair is skipped and its LF becomes the CR, so a break is one character
        // here as in the control, and string offsets can serve as control positions.
        if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
        out += c == L'\n' ? L'\r' : c;
    }
    return out;
}

std::wstring WithCrLf(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size() + text.size() / 16);
    for (const wchar_t c : text) {
        if (c == L'\r') out += L'\r';
        out += c == L'\r' ? L'\n' : c;
    }
    return out;
}

std::u16string_view Utf16(const std::wstring& s)
{
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return {reinterpret_cast<const char16_t*>(s.data()), s.size()};
}

CHARRANGE Selection(HWND w)
{
    CHARRANGE selection{};
    SendMessageW(w, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    return selection;
}

void Select(HWND w, long from, long to)
{
    CHARRANGE range{from, to};
    SendMessageW(w, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

std::wstring TextRange(HWND w, long from, long to)
{
    if (to <= from) return {};
    std::wstring text(static_cast<size_t>(to - from) + 1, L'\0');
    TEXTRANGEW range{{from, to}, text.data()};
    text.resize(static_cast<size_t>(
        std::max<LRESULT>(0, SendMessageW(w, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)))));
    return text;
}

long ControlLength(HWND w)
{
    GETTEXTLENGTHEX how{GTL_NUMCHARS, 1200};
    return static_cast<long>(SendMessageW(w, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&how), 0));
}

LRESULT CALLBACK ViewProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self)
{
    bool handled = false;
    const intptr_t result =
        reinterpret_cast<ReceiveViewWin32*>(self)->Handle(message, wParam, lParam, handled);
    return handled ? result : DefSubclassProc(w, message, wParam, lParam);
}

} // namespace

ReceiveViewWin32::ReceiveViewWin32(HWND__* control)
    : m_control(control), m_wrap(control), m_keptCharacters(kKeptViewCharacters), m_keptLines(kKeptViewLines)
{
    // No limit but memory, no formatting from the keyboard, and no undo: the
    // view's own insertions keep no record, and the user's would cross them.
    SendMessageW(m_control, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
    SendMessageW(m_control, EM_SETTEXTMODE, TM_PLAINTEXT, 0);
    SendMessageW(m_control, EM_SETUNDOLIMIT, 0, 0);
    SetWindowSubclass(m_control, &ViewProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

ReceiveViewWin32::~ReceiveViewWin32()
{
    // ViewProc holds a plain pointer to this object, so it must be off the control before the
    // object is gone; procedure and id 1 together name the subclass to remove.
    RemoveWindowSubclass(m_control, &ViewProc, 1);
}

void ReceiveViewWin32::InsertAtStart(const Text& text)
{
    ApplyPending();
    const std::wstring added = WithCrOnly(ToDisplayWide(text));
    if (added.empty()) return;
    Replace(0, 0, added);
    for (long& cut : m_cuts)
        cut += static_cast<long>(added.size());
    // The last line moves only when what went in joins the first paragraph, or there is one line.
    if (added.back() != L'\r' || m_length == static_cast<long>(m_lastLine.size())) m_lastLineKnown = false;
    m_length += static_cast<long>(added.size());
    DropOldest();
}

void ReceiveViewWin32::AppendAtEnd(const Text& text)
{
    ApplyPending();
    AppendNow(WithCrOnly(ToDisplayWide(text)));
}

void ReceiveViewWin32::AppendSoon(const Text& text)
{
    m_pending += text;
}

void ReceiveViewWin32::ApplyPending()
{
    if (!HasPending()) return;
    // The queue is emptied before the text goes in, so a nested call finds nothing pending and
    // can't add it twice. The reset is explicit because a moved-from value need not be empty.
    const Text pending = std::move(m_pending);
    m_pending = Text();
    AppendNow(WithCrOnly(ToDisplayWide(pending)));
}

std::wstring ReceiveViewWin32::LastLine()
{
    if (m_lastLineKnown) return m_lastLine;
    const LRESULT line = SendMessageW(m_control, EM_EXLINEFROMCHAR, 0, m_length);
    const long start = static_cast<long>(SendMessageW(m_control, EM_LINEINDEX, static_cast<WPARAM>(line), 0));
    m_lastLine = TextRange(m_control, std::max(0L, start), m_length);
    m_lastLineKnown = true;
    return m_lastLine;
}

// The text added joins the view's last line: the line is laid out with it,
// and when the join moves a break back into that line, the line goes in again.
void ReceiveViewWin32::AppendNow(const std::wstring& added)
{
    if (added.empty()) return;
    // Must come before LastLine: laying everything out again changes the cuts and with them where
    // the last line starts.
    if (m_wrap.Follow()) Rewrap();
    const std::wstring last = LastLine();
    const std::wstring joined = last + added;
    const std::vector<size_t> cuts = m_wrap.Cuts(joined);
    // If the last line is "hello wor" and "ld again" is added, a cut at 6 falls within the 9
    // characters shown, so kept drops to 0 and the whole line is replaced. With the first cut at 9
    // or later only the added part goes in.
    size_t kept = last.size(); // of `joined`, what stays in the view as it is
    if (!cuts.empty() && cuts.front() < kept) kept = 0;
    const long from = m_length - static_cast<long>(kept == 0 ? last.size() : 0);
    std::wstring laid;
    laid.reserve(joined.size() - kept + cuts.size());
    std::vector<long> newCuts;
    size_t done = kept;
    // Cuts are offsets in joined, newCuts positions in the control: with from 100, kept 0 and cuts
    // at 10 and 20 the CRs land at 110 and 121, the second moved on by the first.
    for (const size_t cut : cuts) {
        laid.append(joined, done, cut - done);
        newCuts.push_back(from + static_cast<long>(laid.size()));
        laid += L'\r';
        done = cut;
    }
    laid.append(joined, done, std::wstring::npos);
    // The last line starts after the last break, real or cut. A cut takes up no character in
    // joined, so it is itself the start, where a real CR needs one more.
    const size_t lastBreak = joined.rfind(L'\r');
    const size_t lastStart =
        std::max(cuts.empty() ? 0 : cuts.back(), lastBreak == std::wstring::npos ? 0 : lastBreak + 1);
    m_lastLine = joined.substr(lastStart);
    m_lastLineKnown = true;

    HWND w = m_control;
    // Taken before the text changes, as the edit moves both the caret and the scroll range. A user
    // who has scrolled up or selected text is not pulled to the end.
    const CHARRANGE selection = Selection(w);
    const bool follow = ViewAtEnd(w) && selection.cpMin == selection.cpMax;
    POINT scrolled{};
    SendMessageW(w, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scrolled));
    SendMessageW(w, WM_SETREDRAW, FALSE, 0);
    if (kept == 0) {
        Replace(from, m_length, laid);
    } else {
        m_ownEdit = true;
        Select(w, -1, -1); // the end, without looking for it
        SendMessageW(w, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(laid.c_str()));
        m_ownEdit = false;
    }
    // The new cuts lie beyond the old ones, since the last line holds none, so appending keeps
    // m_cuts sorted for the binary searches.
    m_cuts.insert(m_cuts.end(), newCuts.begin(), newCuts.end());
    m_length = from + static_cast<long>(laid.size());
    const long dropped = DropOldest();
    if (!follow) Select(w, std::max(0L, selection.cpMin - dropped), std::max(0L, selection.cpMax - dropped));
    // Back where the user saw it: a view that follows then moves to its end
    // as a scroll does, and only what came in sight is drawn.
    SendMessageW(w, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scrolled));
    SendMessageW(w, WM_SETREDRAW, TRUE, 0);
    if (follow) SendMessageW(w, WM_VSCROLL, SB_BOTTOM, 0);
    RECT client{};
    GetClientRect(w, &client);
    // Lines above from stay as they were and need no painting, unless dropping text at the start
    // moved everything; the clamp covers a position scrolled out of sight.
    if (dropped == 0) {
        POINTL at{};
        SendMessageW(w, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), from);
        client.top = std::clamp<LONG>(at.y, client.top, client.bottom);
    }
    // The bar too: it changed with the text.
    RedrawWindow(w, &client, nullptr, RDW_INVALIDATE | RDW_FRAME);
}

void ReceiveViewWin32::Replace(long from, long to, const std::wstring& text)
{
    // The flag makes Handle pass EM_REPLACESEL straight to the control. Without it the message
    // would go through UserEdit, which would shift cuts and length that the callers adjust
    // themselves.
    m_ownEdit = true;
    Select(m_control, from, to);
    SendMessageW(m_control, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    m_ownEdit = false;
}

// Past either bound, the oldest quarter goes: whole pieces up to the one
// that holds the first character kept or begins the first line kept,
// whichever drops more (a line that begins within the next stretch, or that
// character itself), and the marker in their place.
long ReceiveViewWin32::DropOldest()
{
    const long lines = static_cast<long>(SendMessageW(m_control, EM_GETLINECOUNT, 0, 0));
    if (m_length <= m_keptCharacters && lines <= m_keptLines) return 0;
    // Going down to three quarters leaves room before the next trim. With a bound of 1000 and 1010
    // characters held, the first one kept is 260. A short text with too many lines can give a
    // negative result, hence the clamp.
    long first = m_length - m_keptCharacters / 4 * 3;
    long start = -1; // a line's start: a piece begins there
    if (lines > m_keptLines) {
        const LRESULT line =
            SendMessageW(m_control, EM_LINEINDEX, static_cast<WPARAM>(lines - m_keptLines / 4 * 3), 0);
        if (line >= first) first = start = static_cast<long>(line);
    }
    first = std::clamp(first, 0L, m_length);
    if (start < 0) {
        start = first;
        // Looks for the first CR from there on, up to and including the next cut, or over 4096
        // characters when no cut follows. If none turns up, the text is dropped in mid-line.
        const auto cut = std::lower_bound(m_cuts.begin(), m_cuts.end(), first);
        const long stretch = cut != m_cuts.end() ? *cut + 1 - first : 4096;
        const std::wstring ahead = TextRange(m_control, first, std::min(m_length, first + stretch));
        const size_t lineBreak = ahead.find(L'\r');
        if (lineBreak != std::wstring::npos)
            start = first + static_cast<long>(lineBreak) + 1;
        else if (cut != m_cuts.end())
            start = *cut + 1;
    }
    if (start <= 0) return 0;
    const std::wstring marker = WideFromUtf8(kDroppedMarkerUtf8) + L'\r';
    Replace(0, start, marker);
    // What follows moves up by the text dropped less the marker put in: with start 300 and a
    // 20-character marker that is 280, so a cut at 350 becomes 70.
    const long removed = start - static_cast<long>(marker.size());
    m_cuts.erase(m_cuts.begin(), std::lower_bound(m_cuts.begin(), m_cuts.end(), start));
    for (long& c : m_cuts)
        c -= removed;
    m_length -= removed;
    return removed;
}

std::wstring ReceiveViewWin32::Characters() const
{
    const long length = ControlLength(m_control);
    std::wstring text(static_cast<size_t>(std::max(0L, length)) + 1, L'\0');
    GETTEXTEX how{};
    // cb is in bytes and includes the null. Without GT_USECRLF a break comes as one CR, so index i
    // in the result is position i in the control.
    how.cb = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    how.flags = GT_DEFAULT;
    how.codepage = 1200;
    const LRESULT got = SendMessageW(m_control, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&how),
                                     reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(std::max<LRESULT>(0, got)));
    return text;
}

std::wstring ReceiveViewWin32::WithoutCuts(const std::wstring& characters, long from) const
{
    std::wstring out;
    out.reserve(characters.size());
    // from is the control position of the first character given, so part of the text can be
    // handled too. With a cut at 3, "abc", CR, "def" becomes "abcdef"; a CR with no cut recorded
    // is a real break and stays.
    auto cut = std::lower_bound(m_cuts.begin(), m_cuts.end(), from);
    for (size_t i = 0; i < characters.size(); ++i) {
        const long at = from + static_cast<long>(i);
        while (cut != m_cuts.end() && *cut < at)
            ++cut;
        if (cut != m_cuts.end() && *cut == at && characters[i] == L'\r') continue;
        out += characters[i];
    }
    return out;
}

long ReceiveViewWin32::TrueOffset(long position) const
{
    // With cuts at 10 and 21, position 25 has two before it and becomes 23.
    return position -
           static_cast<long>(std::lower_bound(m_cuts.begin(), m_cuts.end(), position) - m_cuts.begin());
}

long ReceiveViewWin32::PositionOf(long offset) const
{
    // Each cut at or before the guess pushes it on by one, which may bring in further cuts. With
    // cuts at 10 and 21, offset 23 gives 25, and offset 10 gives 11, the start of the next piece
    // rather than the cut. The count only grows and can't pass the number of cuts, so the loop
    // ends.
    long before = 0;
    while (true) {
        const long p = offset + before;
        const long count =
            static_cast<long>(std::upper_bound(m_cuts.begin(), m_cuts.end(), p) - m_cuts.begin());
        if (count == before) return p;
        before = count;
    }
}

Text ReceiveViewWin32::GetText()
{
    ApplyPending();
    return FromWide(WithCrLf(WithoutCuts(Characters(), 0)));
}

void ReceiveViewWin32::Clear()
{
    m_cuts.clear();
    m_length = 0;
    m_lastLine.clear();
    m_lastLineKnown = true;
    m_ownEdit = true;
    SetWindowTextW(m_control, L"");
    m_ownEdit = false;
}

void ReceiveViewWin32::SetText(const Text& text)
{
    m_pending = Text(); // it would be replaced with the rest
    Clear();
    const std::wstring added = WithCrOnly(ToWide(text));
    if (added.empty()) return;
    AppendNow(added);
    Select(m_control, 0, 0);
    SendMessageW(m_control, WM_VSCROLL, SB_TOP, 0);
}

// Everything goes in again, cut for the new width or font; the user's place
// and selection stay, or the end while the view follows.
void ReceiveViewWin32::Rewrap()
{
    const std::wstring text = WithoutCuts(Characters(), 0);
    const CHARRANGE selection = Selection(m_control);
    const bool follow = ViewAtEnd(m_control) && selection.cpMin == selection.cpMax;
    // Converted while the old cuts still stand, because Clear wipes them. An offset without cuts
    // names the same character under the new layout, where PositionOf looks it up again.
    const long from = TrueOffset(selection.cpMin), to = TrueOffset(selection.cpMax);
    Clear();
    AppendNow(text);
    if (follow) {
        Select(m_control, -1, -1);
    } else {
        Select(m_control, PositionOf(from), PositionOf(to));
    }
    SendMessageW(m_control, EM_SCROLLCARET, 0, 0);
}

int ReceiveViewWin32::LineCount()
{
    ApplyPending();
    return static_cast<int>(SendMessageW(m_control, EM_GETLINECOUNT, 0, 0));
}

std::pair<int, int> ReceiveViewWin32::Find(const std::wstring& needle, int step)
{
    ApplyPending();
    // Searching without the cuts finds a needle that a cut splits in two; both ends are then
    // mapped back, so the selection may hold the cut's CR. The pair returned is the match counted
    // from 1 and the total.
    const std::wstring text = WithoutCuts(Characters(), 0);
    const std::vector<size_t> starts = FindIgnoringCase(Utf16(text), Utf16(needle));
    if (starts.empty()) return {0, 0};
    const size_t index = PickMatch(starts, static_cast<size_t>(TrueOffset(Selection(m_control).cpMin)), step);
    const long at = static_cast<long>(starts[index]);
    Select(m_control, PositionOf(at), PositionOf(at + static_cast<long>(needle.size())));
    SendMessageW(m_control, EM_SCROLLCARET, 0, 0);
    return {static_cast<int>(index) + 1, static_cast<int>(starts.size())};
}

void ReceiveViewWin32::SetZoom(int steps)
{
    ApplyPending();
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    SendMessageW(m_control, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    // Remembered once, so that steps count from the font's own size and not from the last zoom.
    if (m_basePoints == 0) m_basePoints = format.yHeight;
    m_zoomSteps = steps;
    format.dwMask = CFM_SIZE;
    // 20 twips are a point: a base of 180 with 3 steps gives 240, with -7 steps 40, raised to the
    // floor of 80.
    format.yHeight = std::max(4L * 20, m_basePoints + steps * 20L); // twips
    m_ownEdit = true;
    SendMessageW(m_control, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
    SendMessageW(m_control, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    m_ownEdit = false;
    if (m_wrap.Follow()) Rewrap();
}

void ReceiveViewWin32::CopySelection()
{
    ApplyPending();
    const CHARRANGE selection = Selection(m_control);
    if (selection.cpMin >= selection.cpMax) return;
    const std::wstring text =
        WithCrLf(WithoutCuts(TextRange(m_control, selection.cpMin, selection.cpMax), selection.cpMin));
    if (!OpenClipboard(m_control)) return;
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    if (memory != nullptr) {
        auto* to = static_cast<wchar_t*>(GlobalLock(memory));
        std::copy(text.c_str(), text.c_str() + text.size() + 1, to);
        GlobalUnlock(memory);
        // Once the call succeeds the system owns the memory; it is freed here only on failure.
        if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
    }
    CloseClipboard();
}

// A cut is no character: before a delete key, the pieces around the caret
// are joined into the paragraph they are, so the key acts on what is shown.
void ReceiveViewWin32::JoinAtCaret(bool back)
{
    const CHARRANGE selection = Selection(m_control);
    if (selection.cpMin != selection.cpMax) return;
    const long caret = selection.cpMin;
    auto lo = std::lower_bound(m_cuts.begin(), m_cuts.end(), caret), hi = lo;
    if (back)
        lo -= std::min<long>(kJoinPieces, static_cast<long>(lo - m_cuts.begin()));
    else
        hi += std::min<long>(kJoinPieces, static_cast<long>(m_cuts.end() - hi));
    if (lo == hi) return;
    // With cuts at 10 and 21 and Backspace at 25, positions 10 to 25 are read, two CRs go, and the
    // caret ends at 23. Forward, the range runs from the caret to just past the last cut, and the
    // caret stays.
    const long from = back ? *lo : caret, to = back ? caret : *(hi - 1) + 1;
    std::wstring joined = TextRange(m_control, from, to);
    // From the last cut to the first, so an erased character does not shift those still to come.
    for (auto c = hi; c != lo;) {
        --c;
        if (joined[static_cast<size_t>(*c - from)] == L'\r') joined.erase(static_cast<size_t>(*c - from), 1);
    }
    const long removed = (to - from) - static_cast<long>(joined.size());
    SendMessageW(m_control, WM_SETREDRAW, FALSE, 0);
    Replace(from, to, joined);
    const long left = static_cast<long>(hi - m_cuts.begin()) - static_cast<long>(hi - lo);
    m_cuts.erase(lo, hi);
    for (auto c = m_cuts.begin() + left; c != m_cuts.end(); ++c)
        *c -= removed;
    m_length -= removed;
    m_lastLineKnown = false;
    const long at = back ? caret - removed : caret;
    Select(m_control, at, at);
    SendMessageW(m_control, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(m_control, nullptr, FALSE);
}

intptr_t ReceiveViewWin32::UserEdit(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    const CHARRANGE selection = Selection(m_control);
    const long before = m_length;
    const LRESULT result = DefSubclassProc(m_control, message, wParam, lParam);
    const long after = ControlLength(m_control);
    if (after == before) return result;
    // Cuts inside the old selection went with it; those behind it move by the change in length.
    // Replacing 5 to 12 by one character changes it by -6: a cut at 10 is erased, one at 21
    // becomes 15.
    const auto lo = std::lower_bound(m_cuts.begin(), m_cuts.end(), static_cast<long>(selection.cpMin));
    const auto hi = std::lower_bound(lo, m_cuts.end(), static_cast<long>(selection.cpMax));
    const long left = static_cast<long>(lo - m_cuts.begin());
    m_cuts.erase(lo, hi);
    for (auto c = m_cuts.begin() + left; c != m_cuts.end(); ++c)
        *c += after - before;
    m_length = after;
    m_lastLineKnown = false;
    return result;
}

intptr_t ReceiveViewWin32::Handle(unsigned message, uintptr_t wParam, intptr_t lParam, bool& handled)
{
    handled = false;
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0, shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        ApplyPending(); // whatever the user does acts on all the text given
        return 0;
    case WM_COPY:
        handled = true;
        CopySelection();
        return 0;
    // Copy and clear stand in for the control's own cut, which would put the cuts on the clipboard
    // as line breaks.
    case WM_CUT:
        handled = true;
        CopySelection();
        return UserEdit(WM_CLEAR, 0, 0);
    case WM_KEYDOWN:
        ApplyPending();
        if (ctrl && (wParam == 'C' || wParam == VK_INSERT)) {
            handled = true;
            CopySelection();
            return 0;
        }
        if ((ctrl && wParam == 'X') || (shift && wParam == VK_DELETE)) {
            handled = true;
            CopySelection();
            return UserEdit(WM_CLEAR, 0, 0);
        }
        if (wParam == VK_BACK || wParam == VK_DELETE) JoinAtCaret(wParam == VK_BACK);
        handled = true;
        return UserEdit(message, wParam, lParam);
    case WM_CHAR:
    case WM_IME_CHAR:
    case WM_IME_COMPOSITION:
    case WM_PASTE:
    case WM_CLEAR:
        ApplyPending();
        handled = true;
        return UserEdit(message, wParam, lParam);
    case EM_REPLACESEL:
    case WM_SETTEXT:
        if (m_ownEdit) return 0;
        ApplyPending();
        handled = true;
        // The whole text is replaced from outside, so no old cut holds and the length is read
        // anew.
        if (message == WM_SETTEXT) {
            const LRESULT result = DefSubclassProc(m_control, message, wParam, lParam);
            m_cuts.clear();
            m_length = ControlLength(m_control);
            m_lastLineKnown = false;
            return result;
        }
        return UserEdit(message, wParam, lParam);
    case WM_MOUSEWHEEL:
        if ((GET_KEYSTATE_WPARAM(wParam) & MK_CONTROL) == 0 || !onCtrlWheel) return 0;
        handled = true;
        // One step a message, however far the wheel turned: a delta of 240 gives 1 as 120 does.
        if (GET_WHEEL_DELTA_WPARAM(wParam) != 0) onCtrlWheel(GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? 1 : -1);
        return 0;
    case WM_SETFONT: {
        // A new font (the window moved to another DPI) is the base of the zoom.
        handled = true;
        // The control must have the new font first, since the cleared base size makes SetZoom read
        // it back. SetZoom checks the layout itself, hence the else.
        const LRESULT result = DefSubclassProc(m_control, message, wParam, lParam);
        m_basePoints = 0;
        if (m_zoomSteps != 0)
            SetZoom(m_zoomSteps);
        else if (m_wrap.Follow())
            Rewrap();
        return result;
    }
    case WM_SIZE: {
        handled = true;
        // Resized first, so that the layout is judged at the new width.
        const LRESULT result = DefSubclassProc(m_control, message, wParam, lParam);
        if (m_wrap.Follow()) Rewrap();
        return result;
    }
    default:
        return 0;
    }
}
