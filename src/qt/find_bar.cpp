/*
 * A search strip laid over a view, which is its parent widget and gets the focus back on Escape.
 * Typing, the arrow buttons and Enter all end in Find, which passes the text and a step to the
 * callback given at construction and shows the match number and count it returns. The bar does no
 * searching itself and starts hidden; Open shows, places and focuses it.
 */
#include "qt/find_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace
{

QToolButton* BarButton(const QString& text, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

FindBar::FindBar(QWidget* view, FindFn find) : QFrame(view), m_find(std::move(find))
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QString::fromUtf8("查找"));
    m_field->setClearButtonEnabled(true);
    // The bar sees the field's key presses first, so Enter and Escape are handled here and never
    // reach the line edit.
    m_field->installEventFilter(this);
    m_field->setMinimumWidth(m_field->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 20);
    m_found = new QLabel(this);
    // Room for two six-digit numbers, so the bar need not change its width as the count grows.
    m_found->setMinimumWidth(m_found->fontMetrics().horizontalAdvance(QStringLiteral("000000/000000")));
    QToolButton* previous = BarButton(QString::fromUtf8("▲"), QString::fromUtf8("上一个 (Shift+Enter)"), this);
    QToolButton* next = BarButton(QString::fromUtf8("▼"), QString::fromUtf8("下一个 (Enter)"), this);
    QToolButton* close = BarButton(QString::fromUtf8("✕"), QString::fromUtf8("关闭 (Esc)"), this);
    row->addWidget(m_field);
    row->addWidget(m_found);
    row->addWidget(previous);
    row->addWidget(next);
    row->addWidget(close);
    connect(previous, &QToolButton::clicked, this, [this] { Find(-1); });
    connect(next, &QToolButton::clicked, this, [this] { Find(1); });
    connect(close, &QToolButton::clicked, this, &QWidget::hide);
    // Searched as it is typed, from where the last match began.
    connect(m_field, &QLineEdit::textEdited, this, [this] { Find(0); });
    hide();
}

void FindBar::Open()
{
    show();
    raise();
    Place();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

// Takes size and position from the view's present width, so it has to run again after the view is
// resized. In a view 600 wide, a bar of 300 starts at 600 - 300 - 24 = 276.
void FindBar::Place()
{
    QWidget* view = parentWidget();
    adjustSize();
    const int width = std::min(view->width() - 8, sizeHint().width());
    resize(width, sizeHint().height());
    move(view->width() - width - 24, 2); // clear of the scroll bar
}

void FindBar::Find(int step)
{
    const QString text = m_field->text();
    // An empty field only clears the count; the callback is never asked to find an empty text.
    if (text.isEmpty()) {
        m_found->clear();
        return;
    }
    const auto [number, count] = m_find(text, step);
    m_found->setText(count == 0 ? QString::fromUtf8("未找到") : QString::fromUtf8("%1/%2").arg(number).arg(count));
}

bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Find(key->modifiers().testFlag(Qt::ShiftModifier) ? -1 : 1);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            hide();
            parentWidget()->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
