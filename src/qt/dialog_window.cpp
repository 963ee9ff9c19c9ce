#include "qt/dialog_window.h"

#include "platform/window.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace
{

const char* const kIdProperty = "k360ControlId";

int VirtualKeyOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    default:
        return 0;
    }
}

} // namespace

DialogWindow::DialogWindow()
{
    WatchKeys(this);
}

void DialogWindow::WatchKeys(QWidget* child)
{
    child->installEventFilter(this);
}

int DialogWindow::ControlIdOf(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        const QVariant id = widget->property(kIdProperty);
        if (id.isValid()) return id.toInt();
    }
    return 0;
}

void DialogWindow::SetControlId(QWidget* widget, int id)
{
    widget->setProperty(kIdProperty, id);
}

void DialogWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (m_closed) return;
    m_closed = true;
    if (onClose) onClose();
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && onKey && watched->isWidgetType()) {
        const int vk = VirtualKeyOf(static_cast<QKeyEvent*>(event)->key());
        if (vk != 0 && onKey(vk, ControlIdOf(static_cast<QWidget*>(watched)))) return true;
    }
    return QWidget::eventFilter(watched, event);
}
