// The dialog's top-level window: a scroll area around the dialog's client
// area, so that every control stays reachable on a screen smaller than the
// dialog, and a window larger than the dialog stretches the client area. It
// reports its close box and hands the key presses the dialog may take, from
// every child, to the dialog's key filter.
#pragma once

#include <QScrollArea>

#include <functional>

class ClientArea;

class DialogWindow : public QScrollArea
{
  public:
    DialogWindow();

    // The parent of every control.
    ClientArea& Client() const { return *m_client; }

    // Runs when the window is closed (close box, system menu, close()).
    std::function<void()> onClose;
    // A key press the dialog may take (Escape, Enter and the keys of its
    // menu's entries, as virtual keys), whether Ctrl is held, and the ID of
    // the focused control; true when the dialog consumed it.
    std::function<bool(int virtualKey, bool ctrl, int controlId)> onKey;

    // Filters the key presses of `child` (and of the window itself).
    void WatchKeys(QWidget* child);
    // Sizes the window to the client area, or to the room its screen has
    // when that is smaller (the rest then scrolls), and centres it there,
    // frame and all, inside the screen's available area. Done again once the
    // window manager has framed the window and its frame is known.
    void FitToScreen();
    // The control ID of `widget` or of the nearest ancestor that has one; 0 for none.
    static int ControlIdOf(const QWidget* widget);
    static void SetControlId(QWidget* widget, int id);

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

  private:
    // Before the client area: its construction already sends this window events.
    QSize m_frame; // the frame the last fit allowed for
    bool m_frameKnown = false;
    bool m_closed = false;
    ClientArea* m_client;
};
