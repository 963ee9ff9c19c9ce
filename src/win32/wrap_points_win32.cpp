#include "win32/wrap_points_win32.h"

#include "win32/windows_api.h"

#include <richedit.h>

#include <algorithm>
#include <cwchar>
#include <string>

namespace
{

// Text goes into the measure in pieces of about this many characters.
constexpr size_t kChunk = 8192;

std::wstring ClassOf(HWND w)
{
    wchar_t name[64] = {};
    GetClassNameW(w, name, 64);
    return name;
}

CHARFORMAT2W DefaultFormat(HWND w)
{
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    SendMessageW(w, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    return format;
}

} // namespace

WrapPointsWin32::WrapPointsWin32(HWND__* view) : m_view(view) {}

WrapPointsWin32::~WrapPointsWin32()
{
    if (m_measure != nullptr) DestroyWindow(m_measure);
}

void WrapPointsWin32::MakeMeasure()
{
    // Hidden, without bars, and no child of the dialog: only the text's
    // width and font matter.
    m_measure = CreateWindowExW(WS_EX_TOOLWINDOW, ClassOf(m_view).c_str(), L"", WS_POPUP | ES_MULTILINE, 0, 0,
                                0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (m_measure == nullptr) return;
    SendMessageW(m_measure, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
    SendMessageW(m_measure, EM_SETTEXTMODE, TM_PLAINTEXT, 0);
    SendMessageW(m_measure, EM_SETUNDOLIMIT, 0, 0);
}

bool WrapPointsWin32::Follow()
{
    if (m_measure == nullptr) MakeMeasure();
    if (m_measure == nullptr) return false;
    RECT text{}, client{};
    SendMessageW(m_view, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
    GetClientRect(m_view, &client);
    CHARFORMAT2W format = DefaultFormat(m_view);
    // As wide as with its bar, whether the bar is up yet or not: the width
    // would change under the cuts the moment the text outgrows the view.
    if ((GetWindowLongW(m_view, GWL_STYLE) & WS_VSCROLL) == 0) {
        text.right -= GetSystemMetrics(SM_CXVSCROLL);
        client.right -= GetSystemMetrics(SM_CXVSCROLL);
    }
    const long width = text.right - text.left;
    if (width == m_width && format.yHeight == m_height && std::wcscmp(format.szFaceName, m_faceName) == 0)
        return false;
    const bool first = m_width < 0;
    m_width = width;
    m_height = format.yHeight;
    std::wcsncpy(m_faceName, format.szFaceName, 31);
    SetWindowPos(m_measure, nullptr, 0, 0, client.right, client.bottom,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    SendMessageW(m_measure, WM_SETFONT, SendMessageW(m_view, WM_GETFONT, 0, 0), FALSE);
    format.dwMask = CFM_ALL2;
    SendMessageW(m_measure, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
    SendMessageW(m_measure, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    SendMessageW(m_measure, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&text));
    return !first;
}

std::vector<size_t> WrapPointsWin32::LineStarts(std::wstring_view text)
{
    SetWindowTextW(m_measure, std::wstring(text).c_str());
    const int lines = static_cast<int>(SendMessageW(m_measure, EM_GETLINECOUNT, 0, 0));
    std::vector<size_t> starts;
    for (int i = 1; i < lines; ++i) {
        const LRESULT at = SendMessageW(m_measure, EM_LINEINDEX, static_cast<WPARAM>(i), 0);
        if (at <= 0 || static_cast<size_t>(at) > text.size()) break;
        starts.push_back(static_cast<size_t>(at));
    }
    return starts;
}

// Whole paragraphs go in together; a paragraph longer than a piece goes in
// piece by piece, each from a line start, and of each piece only the line
// starts that the text after the piece cannot move are kept.
std::vector<size_t> WrapPointsWin32::Cuts(std::wstring_view text)
{
    std::vector<size_t> cuts;
    if (m_measure == nullptr || text.empty()) return cuts;
    size_t from = 0;
    size_t chunk = kChunk;
    while (from < text.size()) {
        size_t take = std::min(chunk, text.size() - from);
        bool whole = from + take == text.size();
        if (!whole) {
            const size_t lastBreak = text.substr(from, take).rfind(L'\r');
            if (lastBreak != std::wstring_view::npos) {
                take = lastBreak + 1;
                whole = true;
            }
        }
        const std::wstring_view part = text.substr(from, take);
        const std::vector<size_t> starts = LineStarts(part);
        size_t keep = starts.size();
        if (!whole) {
            // The last line may be laid out otherwise once the rest follows, and with it the start before it.
            if (starts.size() < 2) {
                chunk *= 2;
                continue;
            }
            keep = starts.size() - 1;
        }
        for (size_t i = 0; i < keep; ++i)
            if (part[starts[i] - 1] != L'\r' && part[starts[i] - 1] != L'\v')
                cuts.push_back(from + starts[i]);
        from += whole ? take : starts[keep - 1];
        chunk = kChunk;
    }
    return cuts;
}
