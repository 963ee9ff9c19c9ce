/*
 * Lets the demo sequence operate the Qt dialog through its widgets, looked up by control ID.
 * StartDemo wraps the host in a driver and hands that to the sequence. Actions on a control that
 * is absent or of another type do nothing, and queries about it return false. A single timer
 * supplies the ticks.
 */
#include "qt/demo.h"

#include "app/resource.h"
#include "platform/encoding.h"
#include "qt/qt_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

namespace
{

class QtDemoDriver : public DemoDriver
{
  public:
    explicit QtDemoDriver(QtHost& host) : m_host(host) {}

    std::string RadioPort() const override { return "COM1"; }

    bool SelectPort(const std::string& name) override
    {
        auto* combo = qobject_cast<QComboBox*>(m_host.Control(IDC_PORT));
        if (combo == nullptr) return false;
        // findText matches the whole item and its case by default, so COM1 does not pick COM10.
        const int index = combo->findText(QString::fromStdString(name));
        if (index < 0) return false;
        combo->setCurrentIndex(index);
        return true;
    }

    void Click(int id) override
    {
        // click() acts as a user's click does and has no effect on a disabled button.
        if (auto* button = qobject_cast<QAbstractButton*>(m_host.Control(id))) button->click();
    }

    void Type(int id, const char* utf8) override
    {
        auto* edit = qobject_cast<QLineEdit*>(m_host.Control(id));
        if (edit == nullptr) return;
        edit->setFocus();
        edit->selectAll();
        // insert replaces the selection, so the old content goes, and the field's length limit and
        // validator still apply.
        edit->insert(QString::fromUtf8(utf8));
    }

    bool Enabled(int id) const override
    {
        QWidget* w = m_host.Control(id);
        return w != nullptr && w->isEnabled();
    }

    bool Checked(int id) const override
    {
        auto* box = qobject_cast<QAbstractButton*>(m_host.Control(id));
        return box != nullptr && box->isChecked();
    }

    std::string ViewUtf8() const override { return Cp936ToUtf8(m_host.GetWindowText(IDC_RX_VIEW).bytes()); }

    std::string DismissBox() override
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return {};
        const std::string text = box->text().toStdString();
        box->accept();
        // A box without text yields one space, since an empty result means that no message box was
        // open.
        return text.empty() ? " " : text;
    }

    bool SaveShot(const std::string& path) override { return m_host.SaveScreenshot(path); }

    std::string ShotFolder() const override { return QDir::currentPath().toStdString(); }

    void Every(unsigned ms, std::function<void()> tick) override
    {
        if (m_poll == nullptr) {
            m_poll = new QTimer(m_host.Window()); // goes with the window
            QObject::connect(m_poll, &QTimer::timeout, [this] {
                if (m_tick) m_tick();
            });
        }
        // A later call swaps the callback and restarts the same timer with the new interval.
        m_tick = std::move(tick);
        m_poll->start(static_cast<int>(ms));
    }

    void StopTicks() override
    {
        if (m_poll != nullptr) m_poll->stop();
    }

    void Close() override { m_host.CloseWindow(); }

  private:
    QtHost& m_host;
    QTimer* m_poll = nullptr;
    std::function<void()> m_tick;
};

} // namespace

void StartDemo(QtHost& host)
{
    StartDemo(std::make_unique<QtDemoDriver>(host));
}
