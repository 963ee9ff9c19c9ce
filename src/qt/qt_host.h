// The Qt host: dialog template 102 as real widgets, one QTimer per timer id,
// QMessageBox for the boxes, and synchronous delivery from the monitor thread.
#pragma once

#include "platform/window.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class QApplication;
class QMenu;
class QImage;
class QScreen;
class QTimer;
class QWidget;
class DeliveryMailbox;
class DialogWindow;
struct DeliveryRequest;

class QtHost : public WindowHost
{
  public:
    // Makes the application object unless one exists already (tests make
    // several hosts in one process). The calling thread is the GUI thread.
    QtHost(int& argc, char** argv);
    ~QtHost() override;

    // ---- WindowHost ----
    void SetDialogBkColor(Rgb background, Rgb text) override;
    int RunModal(DialogProcedure& dialog) override;
    void SetIcon(int iconId, bool big) override;

    Text GetWindowText(int id) const override;
    void SetWindowText(int id, const Text& text) override;
    void EnableWindow(int id, bool enable) override;
    bool IsWindowEnabled(int id) const override;
    void ShowWindow(int id, bool show) override;
    bool IsWindowVisible(int id) const override;

    int AddString(int id, const Text& item) override;
    void ResetContent(int id) override;
    int GetCount(int id) const override;
    Text GetLBText(int id, int index) const override;
    int GetCurSel(int id) const override;
    void SetCurSel(int id, int index) override;
    void SetItemTip(int id, int index, const Text& tip) override;

    int GetCheck(int id) const override;
    void SetCheck(int id, int check) override;

    void InsertAtStart(int id, const Text& text) override;
    void AppendAtEnd(int id, const Text& text) override;
    int GetLineCount(int id) const override;

    void SetContextMenu(int id, const std::vector<MenuCommand>& commands) override;
    std::optional<std::string> AskSaveFileName(const Text& caption, const Text& suggested) override;

    void SetTimer(unsigned id, unsigned ms) override;
    void KillTimer(unsigned id) override;

    void MessageBox(const Text& text) override;
    void ErrorBox(const Text& text, const Text& caption) override;

    intptr_t SendMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    void ServeDeliveries() override;

    // ---- For the program's headless run and for tests ----
    // Runs once, inside RunModal's loop, right after the dialog is shown.
    void SetShownHook(std::function<void(QtHost&)> hook);
    // The screen the dialog opens on and fits (default: the primary screen).
    void SetScreen(QScreen* screen);
    // The dialog window and its controls while RunModal runs (else null).
    QWidget* Window() const;
    QWidget* Control(int id) const;
    // The context menu control id shows: the platform's entries, then the dialog's.
    std::unique_ptr<QMenu> ContextMenu(int id) const;
    // Closes the dialog as its close box does.
    void CloseWindow();
    // The dialog as it looks now; saved as PNG (false when it cannot be written).
    QImage Screenshot() const;
    bool SaveScreenshot(const std::string& path) const;

  private:
    bool OnGuiThread() const;
    void Handle(DeliveryRequest& request);
    void ShowBox(const Text& text, const Text& caption, bool error);
    void ApplyColours(QWidget* widget) const;
    intptr_t Request(DeliveryRequest request);

    std::unique_ptr<QApplication> m_app;
    std::thread::id m_guiThread;
    Rgb m_background{240, 240, 240};
    Rgb m_textColour{0, 0, 0};
    bool m_colours = false;
    DialogProcedure* m_dialog = nullptr;
    std::unique_ptr<DialogWindow> m_window;
    std::unordered_map<int, QWidget*> m_controls;
    std::map<unsigned, std::unique_ptr<QTimer>> m_timers;
    std::unique_ptr<DeliveryMailbox> m_mailbox;
    std::function<void(QtHost&)> m_shownHook;
    std::map<int, std::vector<MenuCommand>> m_menus;
    QScreen* m_screen = nullptr;
};
