#include "qt/dialog_window.h"

#include "platform/window.h"
#include "qt/client_area.h"
#include "qt/screen_fit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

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
    case Qt::Key_F1:
        return 0x70; // VK_F1
    case Qt::Key_F:
        return 'F';
    case Qt::Key_0:
        return '0';
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        return 0xBB; // VK_OEM_PLUS: the key of = and +
    case Qt::Key_Minus:
        return 0xBD; // VK_OEM_MINUS
    default:
        return 0;
    }
}

} // namespace

DialogWindow::DialogWindow() : m_frame(AssumedFrame()), m_client(new ClientArea(this))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setWidget(m_client);
    WatchKeys(this);
    // Tabbing to a control out of sight scrolls it into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && m_client->isAncestorOf(now)) ensureWidgetVisible(now);
    });
}

void DialogWindow::WatchKeys(QWidget* child)
{
    child->installEventFilter(this);
}

void DialogWindow::FitToScreen()
{
    const QSize content = m_client->minimumSize();
    const QSize room = WindowRoom(screen(), m_frame);
    QSize size = content;
    if (room.isValid()) {
        // A scroll bar for one direction takes room from the other.
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        const bool tooTall = content.height() > room.height();
        const bool tooWide = content.width() + (tooTall ? bar : 0) > room.width();
        size = QSize(std::min(room.width(), content.width() + (tooTall ? bar : 0)),
                     std::min(room.height(), content.height() + (tooWide ? bar : 0)));
        // move() places the frame's top left corner.
        const QRect available = screen()->availableGeometry();
        move(available.left() + std::max(0, (available.width() - size.width() - m_frame.width()) / 2),
             available.top() + std::max(0, (available.height() - size.height() - m_frame.height()) / 2));
    }
    resize(size);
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

bool DialogWindow::event(QEvent* event)
{
    const bool handled = QScrollArea::event(event);
    // The frame is known once the window manager has put one around the
    // window: fitted again once then, and never after, so a size the user
    // gives the window stays. A window with none (offscreen) keeps the first fit.
    if (!m_frameKnown && (event->type() == QEvent::Move || event->type() == QEvent::Resize) && isVisible() &&
        windowState() == Qt::WindowNoState) {
        const QSize frame = frameGeometry().size() - size();
        if (frame.width() > 0 || frame.height() > 0) {
            m_frameKnown = true;
            if (frame != m_frame) {
                m_frame = frame;
                FitToScreen();
            }
        }
    }
    return handled;
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && onKey && watched->isWidgetType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int vk = VirtualKeyOf(key->key());
        const bool ctrl = key->modifiers().testFlag(Qt::ControlModifier);
        if (vk != 0 && onKey(vk, ctrl, ControlIdOf(static_cast<QWidget*>(watched)))) return true;
    }
    return QScrollArea::eventFilter(watched, event);
}
