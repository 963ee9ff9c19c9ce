/*
 * Lets a combo box show a description beside each item while the item's stored text stays the
 * plain name. ListedItemText composes the line, DrawListItem paints its two halves and
 * FitOpenListWidth measures it, so the three must agree on the margin, the gap and the two-space
 * separator. Heights come from a hidden standard combo box made for each question and destroyed
 * again. Nothing is kept between calls; descriptions are handed in with each one.
 */
#include "win32/list_items_win32.h"

#include "win32/widget_text_win32.h"
#include "win32/windows_api.h"

#include <algorithm>

namespace
{

constexpr int kMargin = 2; // pixels before the text, as a standard list leaves
constexpr int kGap = 12;   // pixels between a name and its description

struct Heights {
    int field = 0, item = 0;
};

// Measured on a standard drop-down list made for the purpose, so the lists
// keep the heights the system gives its own with this font.
Heights StandardHeights(HWND parent, HFONT font)
{
    // Not owner-drawn and without WS_VISIBLE, so the system works out the heights itself and
    // nothing appears. If it can't be made, both heights are 0, which the callers take as leaving
    // the list's heights alone.
    HWND probe = CreateWindowExW(0, L"ComboBox", nullptr, WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 100, parent,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    if (probe == nullptr) return {};
    SendMessageW(probe, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    const Heights h{static_cast<int>(SendMessageW(probe, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0)),
                    static_cast<int>(SendMessageW(probe, CB_GETITEMHEIGHT, 0, 0))};
    DestroyWindow(probe);
    return h;
}

std::wstring ItemName(HWND list, int index)
{
    const LRESULT n = SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n <= 0) return {};
    // CB_GETLBTEXT writes a terminating null that CB_GETLBTEXTLEN does not count, hence the extra
    // character, cut off again below.
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(n));
    return text;
}

} // namespace

std::wstring ListedItemText(const std::wstring& name, const std::wstring& description)
{
    std::wstring shown = description;
    // With name COM7 and description "USB-SERIAL CH340 (COM7)" the last 7 characters match and go,
    // leaving "COM7  USB-SERIAL CH340". A description that is only " (COM7)" becomes empty, and
    // the name stands alone without trailing spaces.
    const std::wstring repeated = L" (" + name + L")";
    if (shown.size() >= repeated.size() && shown.compare(shown.size() - repeated.size(), repeated.size(), repeated) == 0)
        shown.resize(shown.size() - repeated.size());
    return shown.empty() ? name : name + L"  " + shown;
}

void MeasureListItem(HWND dialog, HFONT font, MEASUREITEMSTRUCT& item)
{
    const Heights h = StandardHeights(dialog, font);
    const int height = item.itemID == static_cast<UINT>(-1) ? h.field : h.item;
    if (height > 0) item.itemHeight = static_cast<UINT>(height);
}

void SetListItemHeights(HWND list, HFONT font)
{
    const Heights h = StandardHeights(GetParent(list), font);
    if (h.field > 0) SendMessageW(list, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), h.field);
    if (h.item > 0) SendMessageW(list, CB_SETITEMHEIGHT, 0, h.item);
}

void DrawListItem(const DRAWITEMSTRUCT& item, const std::wstring& description)
{
    HDC dc = item.hDC;
    const bool field = (item.itemState & ODS_COMBOBOXEDIT) != 0;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    const int background = disabled ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
    FillRect(dc, &item.rcItem, GetSysColorBrush(background));
    // A list with no item chosen asks for its field with item -1: the background is all there is
    // to paint.
    if (item.itemID == static_cast<UINT>(-1)) return;
    const std::wstring name = ItemName(item.hwndItem, static_cast<int>(item.itemID));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT r = item.rcItem;
    r.left += kMargin;
    DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &r,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    const std::wstring listed = ListedItemText(name, description);
    if (!field && listed.size() > name.size()) {
        RECT measured = r;
        // DT_CALCRECT draws nothing and sets the right edge to the name's end: in an item whose
        // left is 0, a 40-pixel name starts at 2 and ends at 42, and the description begins at 54.
        DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &measured, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
        r.left = measured.right + kGap;
        const std::wstring rest = listed.substr(name.size() + 2);
        if (!selected) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        DrawTextW(dc, rest.c_str(), static_cast<int>(rest.size()), &r,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    if ((item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0)
        DrawFocusRect(dc, &item.rcItem);
}

void FitOpenListWidth(HWND list, const std::vector<std::wstring>& descriptions)
{
    HDC dc = GetDC(list);
    // A fresh DC has the system font; widths must be taken with the list's own, and the old one
    // goes back before the release.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
    int widest = 0;
    const int count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const std::wstring name = ItemName(list, i);
        const std::wstring listed =
            ListedItemText(name, static_cast<size_t>(i) < descriptions.size() ? descriptions[static_cast<size_t>(i)] : L"");
        SIZE size{};
        GetTextExtentPoint32W(dc, listed.c_str(), static_cast<int>(listed.size()), &size);
        // The gap drawn between name and description is wider than the two spaces measured.
        SIZE spaces{};
        GetTextExtentPoint32W(dc, L"  ", 2, &spaces);
        // If two spaces are 6 pixels wide, 6 more are added to make up the 12 drawn.
        const int gap = listed.size() > name.size() ? kGap - spaces.cx : 0;
        widest = std::max<int>(widest, size.cx + gap);
    }
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    RECT control{};
    GetWindowRect(list, &control);
    const int needed = widest + 2 * kMargin + GetSystemMetrics(SM_CXVSCROLL) + 2 * GetSystemMetrics(SM_CXEDGE);
    SendMessageW(list, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(std::max<int>(needed, control.right - control.left)), 0);
}

bool ChooseListItem(HWND list, const std::wstring& name)
{
    // The whole text must match, so COM1 does not land on COM10; -1 starts the search at the first
    // item.
    const LRESULT index =
        SendMessageW(list, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(name.c_str()));
    if (index == CB_ERR) return false;
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    return true;
}
