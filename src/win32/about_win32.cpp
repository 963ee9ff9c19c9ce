/*
 * Shows the about texts in a modal task dialog whose two extra buttons open the data folder and
 * the guide. Clicks reach a callback, which finds the texts and the open function through a
 * pointer to a state on ShowAboutWindow's stack. If the task dialog cannot be shown, a message box
 * gives the same heading and body, without those buttons.
 */
#include "win32/about_win32.h"

#include "platform/win32/wide_path.h"
#include "win32/widget_text_win32.h"

#include <windows.h>

#include <commctrl.h>

#include <vector>

namespace
{

constexpr int kOpenDataFolder = 100;
constexpr int kOpenGuide = 101;

// Only borrows both arguments of ShowAboutWindow, which works because the dialog is over before
// that function returns.
struct AboutState {
    const AboutInfo* about;
    const std::function<bool(const std::string&)>* open;
};

HRESULT CALLBACK AboutCallback(HWND, UINT notification, WPARAM wParam, LPARAM, LONG_PTR data)
{
    // For a click, wParam is the id of the button; other notifications get the neutral S_OK.
    if (notification != TDN_BUTTON_CLICKED) return S_OK;
    const auto* state = reinterpret_cast<const AboutState*>(data);
    const int button = static_cast<int>(wParam);
    if (button == kOpenDataFolder) (*state->open)(state->about->dataFolder);
    if (button == kOpenGuide) (*state->open)(state->about->guide);
    // Those two leave the window up; the close button ends it.
    return button == kOpenDataFolder || button == kOpenGuide ? S_FALSE : S_OK;
}

std::wstring WidePath(const std::string& utf8)
{
    return PathFromUtf8(utf8).wstring();
}

} // namespace

void ShowAboutWindow(HWND owner, const AboutInfo& about, const std::function<bool(const std::string&)>& open)
{
    const std::wstring caption = ToWide(about.caption);
    const std::wstring heading = ToWide(about.heading);
    const std::wstring body = ToWide(about.dataFolderLabel) + WidePath(about.dataFolder) + L"\n" +
                              ToWide(about.guideLabel) +
                              (about.guide.empty() ? ToWide(about.noGuide) : WidePath(about.guide));
    const std::wstring openFolder = ToWide(about.openDataFolder);
    const std::wstring openGuide = ToWide(about.openGuide);
    // TASKDIALOG_BUTTON holds a bare pointer to its text, so the button texts are named locals
    // that last as long as the dialog.
    std::vector<TASKDIALOG_BUTTON> buttons = {{kOpenDataFolder, openFolder.c_str()}};
    // With no guide the body shows the noGuide text instead of a path, and no click can ask to
    // open an empty one.
    if (!about.guide.empty()) buttons.push_back({kOpenGuide, openGuide.c_str()});

    AboutState state{&about, &open};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    config.hInstance = GetModuleHandleW(nullptr);
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.dwCommonButtons = TDCBF_CLOSE_BUTTON;
    config.pszWindowTitle = caption.c_str();
    config.pszMainIcon = MAKEINTRESOURCEW(139);
    config.pszMainInstruction = heading.c_str();
    config.pszContent = body.c_str();
    config.cButtons = static_cast<UINT>(buttons.size());
    config.pButtons = buttons.data();
    config.pfCallback = &AboutCallback;
    config.lpCallbackData = reinterpret_cast<LONG_PTR>(&state);
    if (SUCCEEDED(TaskDialogIndirect(&config, nullptr, nullptr, nullptr))) return;
    // Without the task dialog (common controls before 6) the texts alone.
    MessageBoxW(owner, (heading + L"\n\n" + body).c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
}
