// The dialog's top-level window: it reports its close box and hands the
// Escape and Enter presses of every child to the dialog's key filter.
#pragma once

#include <QWidget>

#include <functional>

class DialogWindow : public QWidget
{
  public:
    DialogWindow();

    // Runs when the window is closed (close box, system menu, close()).
    std::function<void()> onClose;
    // A key press of Escape or Enter (as VK_ESCAPE / VK_RETURN) with the ID
    // of the focused control; true when the dialog consumed it.
    std::function<bool(int virtualKey, int controlId)> onKey;

    // Filters the key presses of `child` (and of the window itself).
    void WatchKeys(QWidget* child);
    // The control ID of `widget` or of the nearest ancestor that has one; 0 for none.
    static int ControlIdOf(const QWidget* widget);
    static void SetControlId(QWidget* widget, int id);

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool m_closed = false;
};
