#include "win32/win32_host.h"

#include "app/dialog_template.h"
#include "app/resource.h"
#include "win32/about_win32.h"
#include "win32/dialog_resource.h"
#include "win32/icons_win32.h"
#include "win32/list_items_win32.h"
#include "win32/receive_view_win32.h"
#include "win32/screen_fit_win32.h"
#include "win32/screenshot_win32.h"
#include "win32/text_room_win32.h"
#include "win32/widget_text_win32.h"

#include "platform/win32/message_pump.h"
#include "platform/win32/system_error_text.h"
#include "platform/win32/wide_path.h"
#include "win32/windows_api.h"

#include <commctrl.h>
#include <commdlg.h>
#include <richedit.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{

const wchar_t* const kApplicationTitle = L"ORVELIX-K360";
// A delivery from the monitor thread: lParam points at the request.
constexpr UINT kDeliverMessage = WM_APP + 7;
// A batch from the monitor thread (lParam points at it), and a posted message
// (lParam owns it).
constexpr UINT kDeliverBatch = WM_APP + 8;
constexpr UINT kPostedMessage = WM_APP + 9;
constexpr UINT_PTR kTickTimer = 0x4B36; // the demo's and headless run's poll, apart from ids 1-43
// Received text appended while a batch is handled waits this long for more.
constexpr UINT_PTR kAppendTimer = 0x4B37;
constexpr UINT kAppendWaitMs = 15;
// The edit entries every text view's menu starts with, apart from the dialog's ids.
constexpr UINT kMenuCopy = 0xE122;
constexpr UINT kMenuSelectAll = 0xE12A;

struct Delivery {
    unsigned message;
    uintptr_t wParam;
    intptr_t lParam;
};

struct Batch {
    const SentMessage* messages;
    size_t count;
    intptr_t lParam;
};

HWND AsWindow(void* p)
{
    return static_cast<HWND>(p);
}

// The rich edit class of the newest library the system has.
std::wstring LoadRichEdit()
{
    if (LoadLibraryW(L"Msftedit.dll") != nullptr) return L"RICHEDIT50W";
    if (LoadLibraryW(L"riched20.dll") != nullptr) return L"RichEdit20W";
    return L"EDIT";
}

// ---- message boxes in the dialog's colours ----

thread_local HHOOK t_boxHook = nullptr;
thread_local HBRUSH t_boxBrush = nullptr;
thread_local COLORREF t_boxText = 0;
thread_local WNDPROC t_boxProc = nullptr;
thread_local HWND t_boxOver = nullptr; // the window a box of another thread is centred on
// For a box of another thread: the host's count of requests to close such
// boxes, and its value when the box was asked for. A request made while the
// box was still being made closes it once it is up.
thread_local const std::atomic<unsigned>* t_boxClosings = nullptr;
thread_local unsigned t_boxClosingsBefore = 0;

LRESULT CALLBACK BoxProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (t_boxBrush != nullptr && (message == WM_CTLCOLORDLG || message == WM_CTLCOLORSTATIC)) {
        SetTextColor(reinterpret_cast<HDC>(wParam), t_boxText);
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(t_boxBrush);
    }
    return CallWindowProcW(t_boxProc, w, message, wParam, lParam);
}

// The system sizes a box for its text and buttons only: a longer caption
// would be cut. The box grows about its centre and its button stays centred.
void WidenForCaption(HWND box)
{
    const std::wstring caption = ControlText(box);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return;
    HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
    HDC dc = GetDC(box);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE text{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    DeleteObject(font);
    RECT window{}, client{};
    GetWindowRect(box, &window);
    GetClientRect(box, &client);
    const int frame = (window.right - window.left) - client.right;
    // The caption's icon, its close button and some air on both sides.
    const int needed = text.cx + GetSystemMetrics(SM_CXSMICON) + metrics.iCaptionWidth * 2 + frame + 24;
    const int grow = needed - (window.right - window.left);
    if (grow <= 0) return;
    SetWindowPos(box, nullptr, window.left - grow / 2, window.top, needed, window.bottom - window.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    GetClientRect(box, &client);
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsClassName(child, L"Button")) continue;
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
        SetWindowPos(child, nullptr, (client.right - (r.right - r.left)) / 2, r.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// An unowned box is placed by the system at the screen's centre: over the
// dialog is where the user looks.
void CentreOver(HWND box, HWND over)
{
    RECT b{}, o{};
    if (!IsWindow(over) || !GetWindowRect(box, &b) || !GetWindowRect(over, &o)) return;
    const int x = o.left + ((o.right - o.left) - (b.right - b.left)) / 2;
    const int y = o.top + ((o.bottom - o.top) - (b.bottom - b.top)) / 2;
    SetWindowPos(box, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// An unowned box of another thread of this process.
// Windows 10 1703 and later lay a dialog out again themselves on a DPI
// change, from its template alone, which would undo the fit to the monitor
// and the texts' room: the host does it (FollowDpi). Older systems neither
// do it nor have the call.
void KeepDpiChangesToTheHost(HWND dialog)
{
    using SetBehaviour = BOOL(WINAPI*)(HWND, DIALOG_DPI_CHANGE_BEHAVIORS, DIALOG_DPI_CHANGE_BEHAVIORS);
    const FARPROC found = GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetDialogDpiChangeBehavior");
    if (found == nullptr) return;
    SetBehaviour set;
    static_assert(sizeof set == sizeof found);
    std::memcpy(&set, &found, sizeof set);
    set(dialog, DDC_DISABLE_ALL, DDC_DISABLE_ALL);
}

BOOL CALLBACK CloseForeignBox(HWND w, LPARAM)
{
    DWORD process = 0;
    const DWORD thread = GetWindowThreadProcessId(w, &process);
    if (process == GetCurrentProcessId() && thread != GetCurrentThreadId() && IsClassName(w, L"#32770") &&
        GetWindow(w, GW_OWNER) == nullptr)
        PostMessageW(w, WM_COMMAND, IDOK, 0);
    return TRUE;
}

LRESULT CALLBACK BoxHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && t_boxProc == nullptr) {
        HWND box = reinterpret_cast<HWND>(wParam);
        if (IsClassName(box, L"#32770")) {
            t_boxProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BoxProc)));
            WidenForCaption(box);
            if (t_boxOver != nullptr) CentreOver(box, t_boxOver);
            if (t_boxClosings != nullptr && t_boxClosings->load() != t_boxClosingsBefore)
                PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
    }
    return CallNextHookEx(t_boxHook, code, wParam, lParam);
}

INT_PTR CALLBACK DialogProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(w, DWLP_USER, lParam);
        return TRUE;
    }
    // Asked while the dialog manager makes the lists, before the host is known.
    if (message == WM_MEASUREITEM && reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->CtlType == ODT_COMBOBOX) {
        MeasureListItem(w, reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)),
                        *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
        return TRUE;
    }
    auto* host = reinterpret_cast<Win32Host*>(GetWindowLongPtrW(w, DWLP_USER));
    if (host == nullptr) return FALSE;
    const intptr_t result = host->HandleDialogMessage(message, wParam, lParam);
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) return static_cast<INT_PTR>(result);
    if (message == kDeliverMessage || message == kDeliverBatch || message == kPostedMessage ||
        message == WM_SETCURSOR) {
        SetWindowLongPtrW(w, DWLP_MSGRESULT, result);
        return TRUE;
    }
    return result != 0 ? TRUE : FALSE;
}

} // namespace

Win32Host::Win32Host() : m_guiThread(std::this_thread::get_id())
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
}

Win32Host::~Win32Host()
{
    Destroy();
    for (auto& [id, icon] : m_icons)
        DestroyIcon(static_cast<HICON>(icon));
    if (m_backgroundBrush != nullptr) DeleteObject(static_cast<HBRUSH>(m_backgroundBrush));
}

bool Win32Host::OnGuiThread() const
{
    return std::this_thread::get_id() == m_guiThread;
}

void Win32Host::SetDialogBkColor(Rgb background, Rgb text)
{
    m_background = background;
    m_textColour = text;
    if (m_backgroundBrush != nullptr) DeleteObject(static_cast<HBRUSH>(m_backgroundBrush));
    m_backgroundBrush = CreateSolidBrush(RGB(background.r, background.g, background.b));
}

int Win32Host::RunModal(DialogProcedure& dialog)
{
    const DialogTemplate& t = ConfigDialogTemplate();
    const std::vector<unsigned short> resource = BuildDialogResource(t, LoadRichEdit());
    m_closed = false;
    {
        const std::lock_guard<std::mutex> hold(m_boxesLock);
        m_windowGone = false;
    }
    HWND window = CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                             reinterpret_cast<const DLGTEMPLATE*>(resource.data()), nullptr,
                                             &DialogProc, reinterpret_cast<LPARAM>(this));
    if (window == nullptr) return -1;
    m_window = window;

    for (const ControlTemplate& c : t.controls) {
        HWND control = c.id != 0 ? GetDlgItem(window, c.id) : nullptr;
        if (c.kind == ControlKind::RichEdit && control != nullptr) {
            auto view = std::make_unique<ReceiveViewWin32>(control);
            // Ctrl and the wheel size the text as Ctrl+= and Ctrl+- do.
            view->onCtrlWheel = [this, id = c.id](int step) {
                WindowMessage key;
                key.message = WM_KEYDOWN;
                key.wParam = step > 0 ? VK_OEM_PLUS : VK_OEM_MINUS;
                key.control = id;
                key.ctrl = true;
                if (m_dialog != nullptr) m_dialog->PreTranslateMessage(key);
            };
            m_views[c.id] = std::move(view);
        }
        // The template's own list items, before the dialog's start-up selects one.
        if (c.kind == ControlKind::DropDownList && control != nullptr)
            for (std::string_view item : c.items)
                SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromUtf8(item).c_str()));
        if (c.kind == ControlKind::MultiLineEdit && control != nullptr)
            SendMessageW(control, EM_SETLIMITTEXT, 0, 0);
        if (c.kind == ControlKind::Icon && control != nullptr) {
            void*& icon = m_icons[c.iconId];
            if (icon == nullptr) icon = DrawIconHandle(c.iconId, 32);
            SendMessageW(control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
        }
    }
    AddListTips(window, t);
    m_placement = PlacementOf(window);
    m_units = FitToMonitor(window, t);
    GiveTextsRoom(window);
    KeepDpiChangesToTheHost(window);

    m_dialog = &dialog;
    dialog.OnInitDialog();
    ::ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    if (m_shownHook) {
        auto hook = std::move(m_shownHook);
        m_shownHook = nullptr;
        hook(*this);
    }

    MSG msg;
    while (!m_closed && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (TranslateKey(&msg)) continue;
        if (m_find.TakesMessage(&msg)) continue;
        if (m_window != nullptr && IsDialogMessageW(AsWindow(m_window), &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    m_dialog = nullptr;
    Destroy();
    return IDCANCEL;
}

// Each drop-down list's tooltip says what the dialog set for the item it
// shows (the system's description of a port), asked for when it is about to
// appear; an empty tip shows nothing.
void Win32Host::AddListTips(void* window, const DialogTemplate& t)
{
    HWND tips = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, AsWindow(window),
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    if (tips == nullptr) return;
    for (const ControlTemplate& c : t.controls) {
        HWND control = c.kind == ControlKind::DropDownList ? GetDlgItem(AsWindow(window), c.id) : nullptr;
        if (control == nullptr) continue;
        TOOLINFOW tool{};
        // The size every version of the common controls accepts.
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = AsWindow(window);
        tool.uId = reinterpret_cast<UINT_PTR>(control);
        tool.lpszText = LPSTR_TEXTCALLBACKW;
        SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void Win32Host::FillTip(void* p)
{
    auto* info = static_cast<NMTTDISPINFOW*>(p);
    const int id = GetDlgCtrlID(reinterpret_cast<HWND>(info->hdr.idFrom));
    m_tipText.clear();
    const auto list = m_itemTips.find(id);
    if (list != m_itemTips.end()) {
        const auto tip = list->second.find(GetCurSel(id));
        if (tip != list->second.end()) m_tipText = ToWide(tip->second);
    }
    info->lpszText = m_tipText.data();
}

// Keys go to the dialog's PreTranslateMessage first; what it takes goes no further.
bool Win32Host::TranslateKey(const void* p)
{
    const MSG& msg = *static_cast<const MSG*>(p);
    if (msg.message != WM_KEYDOWN || m_dialog == nullptr || m_window == nullptr) return false;
    HWND target = msg.hwnd;
    if (target != AsWindow(m_window) && !IsChild(AsWindow(m_window), target)) return false;
    // The edit inside a combo box belongs to the combo box.
    while (target != nullptr && GetParent(target) != AsWindow(m_window) && target != AsWindow(m_window))
        target = GetParent(target);
    WindowMessage message;
    message.message = WM_KEYDOWN;
    message.wParam = msg.wParam;
    message.lParam = msg.lParam;
    message.control = target != nullptr && target != AsWindow(m_window) ? GetDlgCtrlID(target) : 0;
    message.ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    return m_dialog->PreTranslateMessage(message) != 0;
}

intptr_t Win32Host::HandleDialogMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case WM_COMMAND:
        // The dialog may refill a list before it opens.
        if (HIWORD(wParam) == CBN_DROPDOWN && m_dialog != nullptr) {
            m_dialog->OnDropDown(LOWORD(wParam));
            FitOpenListWidth(reinterpret_cast<HWND>(lParam), ItemDescriptions(LOWORD(wParam)));
            return 1;
        }
        if (HIWORD(wParam) == BN_CLICKED && lParam != 0 && m_dialog != nullptr) {
            m_dialog->OnCommand(LOWORD(wParam));
            return 1;
        }
        return 0;
    case WM_TIMER:
        if (wParam == kAppendTimer) {
            ApplyPending();
        } else if (wParam == kTickTimer) {
            if (m_tick) m_tick();
        } else if (m_dialog != nullptr) {
            m_dialog->OnTimer(static_cast<unsigned>(wParam));
        }
        return 1;
    case kDeliverMessage: {
        const auto* d = reinterpret_cast<const Delivery*>(lParam);
        return m_dialog != nullptr ? m_dialog->OnMessage(d->message, d->wParam, d->lParam) : 0;
    }
    case kDeliverBatch: {
        const auto* b = reinterpret_cast<const Batch*>(lParam);
        m_inBatch = true;
        for (size_t i = 0; i < b->count && m_dialog != nullptr; ++i)
            m_dialog->OnSentMessage(b->messages[i], b->lParam);
        m_inBatch = false;
        // Armed once: batches in quick succession must not keep putting it off.
        if (HasPendingAppends() && m_window != nullptr && !m_appendArmed)
            m_appendArmed = ::SetTimer(AsWindow(m_window), kAppendTimer, kAppendWaitMs, nullptr) != 0;
        return 0;
    }
    case kPostedMessage: {
        const std::unique_ptr<Delivery> d(reinterpret_cast<Delivery*>(lParam));
        return m_dialog != nullptr ? m_dialog->OnMessage(d->message, d->wParam, d->lParam) : 0;
    }
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        if (m_backgroundBrush == nullptr) return 0;
        SetTextColor(reinterpret_cast<HDC>(wParam), RGB(m_textColour.r, m_textColour.g, m_textColour.b));
        // Opaque: a check box redraws its text on a state change without
        // its background, and transparent text would thicken each time.
        SetBkMode(reinterpret_cast<HDC>(wParam), OPAQUE);
        SetBkColor(reinterpret_cast<HDC>(wParam), RGB(m_background.r, m_background.g, m_background.b));
        return reinterpret_cast<intptr_t>(m_backgroundBrush);
    case WM_NOTIFY:
        if (reinterpret_cast<const NMHDR*>(lParam)->code == TTN_GETDISPINFOW)
            FillTip(reinterpret_cast<void*>(lParam));
        return 0;
    case WM_CLOSE:
        CloseWindow();
        return 1;
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_MOUSEWHEEL:
        // The dialog's own bars only: a control's come with its handle.
        if (message != WM_MOUSEWHEEL && lParam != 0) return 0;
        return ScrollDialog(AsWindow(m_window), message, wParam) ? 1 : 0;
    case WM_CONTEXTMENU:
        if (m_menus.count(GetDlgCtrlID(reinterpret_cast<HWND>(wParam))) == 0) return 0;
        ShowContextMenu(reinterpret_cast<void*>(wParam), lParam);
        return 1;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->CtlType != ODT_COMBOBOX) return 0;
        const std::vector<std::wstring> descriptions = ItemDescriptions(static_cast<int>(item->CtlID));
        const size_t index = item->itemID;
        DrawListItem(*item, index < descriptions.size() ? descriptions[index] : std::wstring());
        return 1;
    }
    case WM_DPICHANGED:
        FollowDpi(HIWORD(wParam), reinterpret_cast<const void*>(lParam));
        return 1;
    case WM_SETCURSOR:
        // The port's open may take a while: the whole window shows it waits.
        if (!WaitShown()) return 0;
        SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32514))); // IDC_WAIT
        return 1;
    default:
        return m_find.Handle(message, lParam) ? 1 : 0;
    }
}

void Win32Host::CloseWindow()
{
    if (m_window == nullptr || m_closed) return;
    // After its destruction the window handles nothing more: no timer case
    // and no delivery reaches the dialog.
    if (m_dialog != nullptr) m_dialog->OnDestroy();
    m_dialog = nullptr;
    m_closed = true;
    PostMessageW(AsWindow(m_window), WM_NULL, 0, 0);
}

void Win32Host::Destroy()
{
    ReleaseForeignBoxes();
    if (m_window == nullptr) return;
    HWND window = AsWindow(m_window);
    m_window = nullptr;
    m_find.Close();
    m_views.clear();
    DestroyWindow(window);
    if (m_dpiFont != nullptr) DeleteObject(static_cast<HFONT>(m_dpiFont));
    m_dpiFont = nullptr;
}

// Moved to a monitor of another DPI: laid out anew for it, as an open there
// would, on the rect the system suggests.
void Win32Host::FollowDpi(int dpi, const void* suggestedRect)
{
    HWND window = AsWindow(m_window);
    if (window == nullptr || dpi <= 0) return;
    const DialogTemplate& t = ConfigDialogTemplate();
    HFONT font = DialogFontFor(window, t, dpi);
    if (font == nullptr) return;
    m_units = FollowDpiChange(window, t, m_placement, m_units, font, *static_cast<const RECT*>(suggestedRect));
    for (HWND w = GetWindow(window, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
        if (IsClassName(w, L"ComboBox")) SetListItemHeights(w, font);
    GiveTextsRoom(window);
    // The controls no longer use the font of the DPI before.
    if (m_dpiFont != nullptr) DeleteObject(static_cast<HFONT>(m_dpiFont));
    m_dpiFont = font;
}

void Win32Host::SetIcon(int iconId, bool big)
{
    if (m_window == nullptr) return;
    void*& icon = m_icons[iconId * 2 + (big ? 1 : 0)];
    if (icon == nullptr) icon = DrawIconHandle(iconId, big ? 32 : 16);
    SendMessageW(AsWindow(m_window), WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

// ---- Controls ----

void* Win32Host::Control(int id) const
{
    return m_window != nullptr ? GetDlgItem(AsWindow(m_window), id) : nullptr;
}

ReceiveViewWin32* Win32Host::View(int id) const
{
    const auto view = m_views.find(id);
    return view != m_views.end() ? view->second.get() : nullptr;
}

Text Win32Host::GetWindowText(int id) const
{
    if (ReceiveViewWin32* view = View(id)) return view->GetText();
    HWND w = AsWindow(Control(id));
    return w != nullptr ? FromWide(ControlText(w)) : Text();
}

void Win32Host::SetWindowText(int id, const Text& text)
{
    if (ReceiveViewWin32* view = View(id)) return view->SetText(text);
    if (HWND w = AsWindow(Control(id))) SetWindowTextW(w, ToWide(text).c_str());
}

void Win32Host::EnableWindow(int id, bool enable)
{
    if (HWND w = AsWindow(Control(id))) ::EnableWindow(w, enable ? TRUE : FALSE);
}

bool Win32Host::IsWindowEnabled(int id) const
{
    HWND w = AsWindow(Control(id));
    return w != nullptr && ::IsWindowEnabled(w);
}

void Win32Host::ShowWindow(int id, bool show)
{
    if (HWND w = AsWindow(Control(id))) ::ShowWindow(w, show ? SW_SHOW : SW_HIDE);
}

bool Win32Host::IsWindowVisible(int id) const
{
    // The control's own style: the dialog asks before it is first shown too.
    HWND w = AsWindow(Control(id));
    return w != nullptr && (GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) != 0;
}

// ---- Drop-down lists ----

void Win32Host::ResetContent(int id)
{
    if (HWND w = AsWindow(Control(id))) SendMessageW(w, CB_RESETCONTENT, 0, 0);
    m_itemTips.erase(id);
}

int Win32Host::AddString(int id, const Text& item)
{
    HWND w = AsWindow(Control(id));
    if (w == nullptr) return -1;
    return static_cast<int>(SendMessageW(w, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ToWide(item).c_str())));
}

int Win32Host::GetCount(int id) const
{
    HWND w = AsWindow(Control(id));
    return w != nullptr ? static_cast<int>(SendMessageW(w, CB_GETCOUNT, 0, 0)) : 0;
}

Text Win32Host::GetLBText(int id, int index) const
{
    HWND w = AsWindow(Control(id));
    if (w == nullptr || index < 0 || index >= GetCount(id)) return {};
    const LRESULT n = SendMessageW(w, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    std::wstring text(static_cast<size_t>(n > 0 ? n : 0) + 1, L'\0');
    SendMessageW(w, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(n > 0 ? n : 0));
    return FromWide(text);
}

int Win32Host::GetCurSel(int id) const
{
    HWND w = AsWindow(Control(id));
    return w != nullptr ? static_cast<int>(SendMessageW(w, CB_GETCURSEL, 0, 0)) : -1;
}

void Win32Host::SetCurSel(int id, int index)
{
    HWND w = AsWindow(Control(id));
    if (w == nullptr) return;
    SendMessageW(w, CB_SETCURSEL,
                 index >= 0 && index < GetCount(id) ? static_cast<WPARAM>(index) : WPARAM(-1), 0);
}

void Win32Host::SetItemTip(int id, int index, const Text& tip)
{
    if (index >= 0 && index < GetCount(id)) m_itemTips[id][index] = tip;
}

// What the system says of each item, as its tooltip does ("" for none).
std::vector<std::wstring> Win32Host::ItemDescriptions(int id) const
{
    std::vector<std::wstring> out(static_cast<size_t>(std::max(0, GetCount(id))));
    const auto list = m_itemTips.find(id);
    if (list == m_itemTips.end()) return out;
    for (const auto& [index, tip] : list->second)
        if (index >= 0 && static_cast<size_t>(index) < out.size()) out[static_cast<size_t>(index)] = ToWide(tip);
    return out;
}

// ---- Check boxes ----

int Win32Host::GetCheck(int id) const
{
    HWND w = AsWindow(Control(id));
    return w != nullptr && SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}

void Win32Host::SetCheck(int id, int check)
{
    if (HWND w = AsWindow(Control(id)))
        SendMessageW(w, BM_SETCHECK, check != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
}

// ---- The receive view ----

void Win32Host::InsertAtStart(int id, const Text& text)
{
    if (ReceiveViewWin32* view = View(id)) view->InsertAtStart(text);
}

// Appends of a delivered batch wait for the batch's end and a little more.
void Win32Host::AppendAtEnd(int id, const Text& text)
{
    ReceiveViewWin32* view = View(id);
    if (view == nullptr) return;
    if (m_inBatch) {
        view->AppendSoon(text);
        return;
    }
    ApplyPending();
    view->AppendAtEnd(text);
}

bool Win32Host::HasPendingAppends() const
{
    for (const auto& [id, view] : m_views)
        if (view->HasPending()) return true;
    return false;
}

void Win32Host::ApplyPending() const
{
    if (m_window != nullptr && m_appendArmed) ::KillTimer(AsWindow(m_window), kAppendTimer);
    m_appendArmed = false;
    for (const auto& [id, view] : m_views)
        view->ApplyPending();
}

void Win32Host::ShowFindBar(int id)
{
    ReceiveViewWin32* view = View(id);
    if (view == nullptr) return;
    m_find.Open(AsWindow(m_window), [view](const std::wstring& text, int step) { return view->Find(text, step); });
}

void Win32Host::SetZoom(int id, int steps)
{
    if (ReceiveViewWin32* view = View(id)) view->SetZoom(steps);
}

int Win32Host::GetLineCount(int id) const
{
    ApplyPending();
    ReceiveViewWin32* view = View(id);
    return view != nullptr ? view->LineCount() : 1;
}

// ---- Context menus, the file-name prompt, the about window ----

void Win32Host::SetContextMenu(int id, const std::vector<MenuCommand>& commands)
{
    m_menus[id] = commands;
}

// The system's edit entries (copy, select all), then the dialog's own.
void* Win32Host::ContextMenu(int id)
{
    ApplyPending(); // the menu acts on all of it
    HWND w = AsWindow(Control(id));
    const auto entries = m_menus.find(id);
    if (w == nullptr || entries == m_menus.end()) return nullptr;
    HMENU menu = CreatePopupMenu();
    DWORD from = 0, to = 0;
    SendMessageW(w, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    AppendMenuW(menu, MF_STRING | (from != to ? 0 : MF_GRAYED), kMenuCopy, L"复制(&C)\tCtrl+C");
    AppendMenuW(menu, MF_STRING | (GetWindowTextLengthW(w) > 0 ? 0 : MF_GRAYED), kMenuSelectAll,
                L"全选(&A)\tCtrl+A");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    for (const MenuCommand& c : entries->second) {
        if (c.id == 0) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        const UINT flags = MF_STRING | (c.checkable && c.checked ? MF_CHECKED : MF_UNCHECKED) |
                           (c.enabled ? MF_ENABLED : MF_GRAYED);
        AppendMenuW(menu, flags, static_cast<UINT_PTR>(c.id), ToWide(c.text).c_str());
    }
    return menu;
}

void Win32Host::RunMenuChoice(int id, unsigned command)
{
    HWND w = AsWindow(Control(id));
    if (w == nullptr || command == 0) return;
    if (command == kMenuCopy) {
        SendMessageW(w, WM_COPY, 0, 0);
    } else if (command == kMenuSelectAll) {
        SendMessageW(w, EM_SETSEL, 0, -1);
    } else if (m_dialog != nullptr) {
        m_dialog->OnCommand(static_cast<int>(command));
    }
}

// At the mouse, or for the keyboard's menu key (no point) at the control's corner.
void Win32Host::ShowContextMenu(void* control, intptr_t at)
{
    HWND w = AsWindow(control);
    POINT p{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    if (at == -1) {
        RECT r{};
        GetWindowRect(w, &r);
        p = {r.left + 8, r.top + 8};
    }
    const int id = GetDlgCtrlID(w);
    HMENU menu = static_cast<HMENU>(ContextMenu(id));
    if (menu == nullptr) return;
    // The menu's loop has returned before the choice runs: it may open a
    // prompt or a box of its own.
    const UINT chosen = static_cast<UINT>(TrackPopupMenu(
        menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, p.x, p.y, 0, AsWindow(m_window), nullptr));
    DestroyMenu(menu);
    RunMenuChoice(id, chosen);
}

// "文本文件 (*.txt);;所有文件 (*)" as the system's prompt takes it: each
// name, then its patterns separated by ';', each ended by a zero.
static std::wstring PromptFilter(const std::wstring& filters)
{
    std::wstring out;
    size_t from = 0;
    while (from <= filters.size()) {
        size_t end = filters.find(L";;", from);
        if (end == std::wstring::npos) end = filters.size();
        const std::wstring one = filters.substr(from, end - from);
        const size_t open = one.rfind(L'('), close = one.rfind(L')');
        std::wstring patterns = open != std::wstring::npos && close > open ? one.substr(open + 1, close - open - 1)
                                                                           : std::wstring(L"*");
        for (wchar_t& c : patterns)
            if (c == L' ') c = L';';
        if (patterns == L"*") patterns = L"*.*";
        if (!one.empty()) out += one + L'\0' + patterns + L'\0';
        from = end + 2;
    }
    return out + L'\0';
}

std::optional<std::string> Win32Host::AskSaveFileName(const SaveFilePrompt& ask)
{
    std::wstring file = ToWide(ask.suggested);
    file.resize(std::max<size_t>(file.size() + 1, 32768), L'\0');
    const std::wstring title = ToWide(ask.caption);
    const std::wstring filter =
        PromptFilter(ask.filters.bytes().empty() ? std::wstring(L"文本文件 (*.txt);;所有文件 (*)") : ToWide(ask.filters));
    const std::wstring folder = ask.folder.empty() ? std::wstring() : PathFromUtf8(ask.folder).wstring();
    OPENFILENAMEW prompt{};
    prompt.lStructSize = sizeof prompt;
    prompt.hwndOwner = AsWindow(m_window);
    prompt.lpstrFilter = filter.c_str();
    prompt.lpstrFile = file.data();
    prompt.nMaxFile = static_cast<DWORD>(file.size());
    prompt.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    prompt.lpstrTitle = title.c_str();
    prompt.lpstrDefExt = L"txt";
    prompt.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER;
    if (!GetSaveFileNameW(&prompt)) return std::nullopt;
    file.resize(wcslen(file.c_str()));
    return PathToUtf8(std::filesystem::path(file));
}

std::string Win32Host::ProgramFolder() const
{
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path.empty() ? std::string() : PathToUtf8(std::filesystem::path(path).parent_path());
}

void Win32Host::ShowAbout(const AboutInfo& about)
{
    ShowAboutWindow(AsWindow(m_window), about, [this](const std::string& path) { return OpenDocument(path); });
}

bool Win32Host::OpenDocument(const std::string& path)
{
    const HINSTANCE done = ShellExecuteW(AsWindow(m_window), L"open", PathFromUtf8(path).c_str(), nullptr,
                                         nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(done) > 32;
}

// ---- Timers ----

void Win32Host::SetTimer(unsigned id, unsigned ms)
{
    // The system runs window timers no faster than every 10 ms itself.
    if (m_window != nullptr) ::SetTimer(AsWindow(m_window), id, std::max(ms, 10u), nullptr);
}

void Win32Host::KillTimer(unsigned id)
{
    if (m_window != nullptr) ::KillTimer(AsWindow(m_window), id);
}

void Win32Host::Every(unsigned ms, std::function<void()> tick)
{
    m_tick = std::move(tick);
    if (m_window != nullptr) ::SetTimer(AsWindow(m_window), kTickTimer, ms, nullptr);
}

// ---- Boxes and deliveries ----

// Shown by the calling thread. A box of the GUI thread is owned by the
// dialog. A box of the monitor thread has no owner (topmost, over the
// dialog): an owner on another thread would be disabled from this one and
// would join the two threads' input, so that the GUI thread's waits and
// queued input could hold the box up. The box holds up its own thread only.
void Win32Host::ShowBox(const Text& text, const Text& caption, bool error)
{
    const bool own = OnGuiThread();
    t_boxBrush = static_cast<HBRUSH>(m_backgroundBrush);
    t_boxText = RGB(m_textColour.r, m_textColour.g, m_textColour.b);
    t_boxProc = nullptr;
    t_boxOver = own ? nullptr : AsWindow(m_window.load());
    t_boxHook = SetWindowsHookExW(WH_CBT, &BoxHook, nullptr, GetCurrentThreadId());
    const std::wstring title = error ? ToWide(caption) : std::wstring(kApplicationTitle);
    const UINT style = MB_OK | (error ? MB_ICONERROR : 0) | (own ? 0 : MB_SYSTEMMODAL | MB_SETFOREGROUND);
    const std::wstring body = WithSystemTextsRestored(ToWide(text));
    if (!own) {
        const std::lock_guard<std::mutex> hold(m_boxesLock);
        // A window already gone shows no more boxes: the port is closing.
        if (m_windowGone) return Unhook();
        ++m_foreignBoxes;
        t_boxClosings = &m_boxClosings;
        t_boxClosingsBefore = m_boxClosings.load();
    }
    MessageBoxW(own ? AsWindow(m_window.load()) : nullptr, body.c_str(), title.c_str(), style);
    if (!own) {
        const std::lock_guard<std::mutex> hold(m_boxesLock);
        --m_foreignBoxes;
    }
    Unhook();
}

void Win32Host::Unhook()
{
    if (t_boxHook != nullptr) UnhookWindowsHookEx(t_boxHook);
    t_boxHook = nullptr;
    t_boxProc = nullptr;
    t_boxOver = nullptr;
    t_boxClosings = nullptr;
}

// The monitor thread's boxes on show when the window goes are closed as
// their OK button would, so the thread goes on to its end; later ones are
// not shown.
void Win32Host::ReleaseForeignBoxes()
{
    {
        const std::lock_guard<std::mutex> hold(m_boxesLock);
        m_windowGone = true;
    }
    CloseOtherThreadsBoxes();
}

// Closed as their OK button would: a reopen after a device loss does not
// wait for the loss's box. The window stays, and later boxes are shown.
void Win32Host::CloseOtherThreadsBoxes()
{
    {
        const std::lock_guard<std::mutex> hold(m_boxesLock);
        ++m_boxClosings;
        if (m_foreignBoxes == 0) return;
    }
    EnumWindows(&CloseForeignBox, 0);
}

void Win32Host::MessageBox(const Text& text)
{
    ShowBox(text, Text(), false);
}

void Win32Host::ErrorBox(const Text& text, const Text& caption)
{
    ShowBox(text, caption, true);
}

intptr_t Win32Host::SendMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    Delivery delivery{message, wParam, lParam};
    if (OnGuiThread()) return m_dialog != nullptr ? m_dialog->OnMessage(message, wParam, lParam) : 0;
    HWND window = AsWindow(m_window);
    if (window == nullptr) return 0;
    DWORD_PTR result = 0;
    // A window destroyed meanwhile answers nothing: the call returns at once.
    SendMessageTimeoutW(window, kDeliverMessage, 0, reinterpret_cast<LPARAM>(&delivery), SMTO_BLOCK,
                        0xFFFFFFFF, &result);
    return static_cast<intptr_t>(result);
}

void Win32Host::SendMessages(const SentMessage* messages, size_t count, intptr_t lParam)
{
    Batch batch{messages, count, lParam};
    if (OnGuiThread()) {
        HandleDialogMessage(kDeliverBatch, 0, reinterpret_cast<intptr_t>(&batch));
        return;
    }
    HWND window = AsWindow(m_window);
    if (window == nullptr) return;
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, kDeliverBatch, 0, reinterpret_cast<LPARAM>(&batch), SMTO_BLOCK, 0xFFFFFFFF,
                        &result);
}

void Win32Host::PostMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    HWND window = AsWindow(m_window);
    if (window == nullptr) return;
    auto delivery = std::make_unique<Delivery>(Delivery{message, wParam, lParam});
    if (PostMessageW(window, kPostedMessage, 0, reinterpret_cast<LPARAM>(delivery.get()))) delivery.release();
}

void Win32Host::WaitUntil(const std::function<bool()>& done)
{
    // What other threads send is served and the window paints; posted
    // messages, timers and input wait in the queue until the wait is over.
    while (!done())
        ServeAllButInputFor(10);
}

void Win32Host::WakeWaiter()
{
    // The wait looks again within 10 ms; a sent message wakes it at once.
}

// ---- Headless runs and the demo ----

void Win32Host::SetShownHook(std::function<void(Win32Host&)> hook)
{
    m_shownHook = std::move(hook);
}

bool Win32Host::SaveScreenshot(const std::string& utf8Path) const
{
    return m_window != nullptr && SaveWindowAsPng(m_window, utf8Path);
}
