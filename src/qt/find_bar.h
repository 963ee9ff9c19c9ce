// The receive view's search bar (Ctrl+F): a field and the next/previous
// buttons over the view's top right corner. It searches the text as the view
// shows it, hex or characters, across the view's wrap cuts; Enter finds the
// next match, Shift+Enter the one before, Escape closes the bar.
#pragma once

#include <QFrame>

#include <functional>

class QLabel;
class QLineEdit;

class FindBar : public QFrame
{
  public:
    // find(text, step) selects a match: the one at the selection (step 0,
    // as the text is typed), the next (1) or the one before (-1); gives its
    // number and the number of matches (0 and 0: none).
    using FindFn = std::function<std::pair<int, int>(const QString& text, int step)>;
    FindBar(QWidget* view, FindFn find);

    // Shown at the top right of the view, the field focused and selected.
    void Open();
    void Place();
    QLineEdit* Field() const { return m_field; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Find(int step);

    FindFn m_find;
    QLineEdit* m_field;
    QLabel* m_found;
};
