#include "qt/qt_host.h"

#include "app/dialog_template.h"
#include "qt/about_window.h"
#include "qt/link_test_window.h"
#include "platform/stdio_file.h"
#include "qt/box_style.h"
#include "qt/delivery_mailbox.h"
#include "qt/dialog_builder.h"
#include "qt/dialog_window.h"
#include "qt/focus_style.h"
#include "qt/icons.h"
#include "qt/receive_text_view.h"
#include "qt/send_box.h"
#include "qt/translations.h"
#include "qt/widget_text.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <clocale>

namespace
{

const char* const kApplicationTitle = "ORVELIX-K360";

QColor ToColor(Rgb c)
{
    return QColor(c.r, c.g, c.b);
}

// The template asks for SimSun; where it is missing the CJK font the project
// installs stands in, so texts and metrics do not depend on fontconfig's pick.
QFont DialogFont(const DialogTemplate& dialog)
{
    const QString face = FromUtf8(dialog.fontFace);
    QFont::insertSubstitutions(
        face, {QStringLiteral("SimSun"), QStringLiteral("NSimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    QFont::insertSubstitutions(QStringLiteral("SimSun"),
                               {QStringLiteral("NSimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    QFont font(face);
    font.setPointSize(dialog.fontPoints);
    return font;
}

} // namespace

QtHost::QtHost(int& argc, char** argv) : m_guiThread(std::this_thread::get_id())
{
    if (!QApplication::instance()) m_app = std::make_unique<QApplication>(argc, argv);
    InstallChineseTranslations();
    // The dialog formats numbers itself, printf-style: keep them in the C locale.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);
    m_mailbox = std::make_unique<DeliveryMailbox>([this] { Serve(); });
}

QtHost::~QtHost()
{
    ReleaseOpenBoxes();
    m_timers.clear();
    m_controls.clear();
    m_lastControlId = -1;
    m_window.reset();
    m_mailbox.reset();
}

bool QtHost::OnGuiThread() const
{
    return std::this_thread::get_id() == m_guiThread;
}

void QtHost::SetDialogBkColor(Rgb background, Rgb text)
{
    m_background = background;
    m_textColour = text;
    m_colours = true;
    InstallFocusStyle(ToColor(text));
}

void QtHost::ApplyColours(QWidget* widget) const
{
    if (!m_colours) return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, ToColor(m_background));
    palette.setColor(QPalette::WindowText, ToColor(m_textColour));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

int QtHost::RunModal(DialogProcedure& dialog)
{
    const DialogTemplate& t = ConfigDialogTemplate();
    m_window = std::make_unique<DialogWindow>();
    DialogWindow& window = *m_window;
    if (m_screen) window.setScreen(m_screen);
    window.setWindowTitle(FromUtf8(t.caption));
    window.setFont(DialogFont(t));
    ApplyColours(&window);

    BuiltDialog built = BuildDialog(
        t, window, [this](int id) { Clicked(id); },
        [this](int id) {
            RunOrDefer([this, id] {
                if (m_dialog) m_dialog->OnDropDown(id);
            });
        });
    m_controls = std::move(built.controls);
    m_lastControlId = -1;
    window.FitToScreen();

    QEventLoop loop;
    window.onKey = [this](int vk, bool ctrl, int id) {
        if (!m_dialog) return false;
        WindowMessage message;
        message.message = WM_KEYDOWN;
        message.wParam = static_cast<uintptr_t>(vk);
        message.control = id;
        message.ctrl = ctrl;
        return m_dialog->PreTranslateMessage(message) != 0;
    };
    // Ctrl and the wheel zoom the view as Ctrl+= and Ctrl+- do.
    for (const auto& [id, widget] : m_controls)
        if (auto* v = qobject_cast<ReceiveTextView*>(widget))
            v->onCtrlWheel = [&window, id](int step) { window.onKey(step > 0 ? 0xBB : 0xBD, true, id); };
    window.onClose = [this, &loop] {
        // After its destruction the window handles nothing more: no timer
        // case and no delivery reaches the dialog.
        if (m_dialog) m_dialog->OnDestroy();
        m_dialog = nullptr;
        for (auto& [id, armed] : m_timers)
            armed.timer->stop();
        loop.quit();
    };

    m_dialog = &dialog;
    dialog.OnInitDialog();
    window.show();
    if (m_shownHook) {
        QTimer::singleShot(0, &window, [this] {
            auto hook = std::move(m_shownHook);
            m_shownHook = nullptr;
            hook(*this);
        });
    }
    loop.exec();

    // The window is gone: what still arrives (a delivery served while the
    // port closes) has nobody to handle it, and no box has a window to be
    // shown over.
    m_dialog = nullptr;
    ReleaseOpenBoxes();
    m_timers.clear();
    m_controls.clear();
    m_lastControlId = -1;
    m_window.reset();
    return 2; // closed as a cancel
}

void QtHost::SetIcon(int iconId, bool)
{
    if (m_window) m_window->setWindowIcon(ApplicationIcon(iconId));
}

// ---- Controls ----

QWidget* QtHost::Control(int id) const
{
    // The dialog asks for the same control for every byte it receives.
    if (id == m_lastControlId) return m_lastControl;
    auto it = m_controls.find(id);
    m_lastControlId = id;
    m_lastControl = it == m_controls.end() ? nullptr : it->second;
    return m_lastControl;
}

QWidget* QtHost::Window() const
{
    return m_window.get();
}

Text QtHost::GetWindowText(int id) const
{
    QWidget* w = Control(id);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return FromQString(b->text());
    if (auto* e = qobject_cast<QLineEdit*>(w)) return FromQString(e->text());
    if (auto* v = qobject_cast<ReceiveTextView*>(w)) return FromQString(WithCrLf(v->Text()));
    if (auto* e = qobject_cast<SendBox*>(w)) return FromQString(FromEditing(e->Text()));
    if (auto* l = qobject_cast<QLabel*>(w)) return FromQString(l->text());
    if (auto* c = qobject_cast<QComboBox*>(w)) return FromQString(c->currentText());
    return {};
}

void QtHost::SetWindowText(int id, const Text& text)
{
    QWidget* w = Control(id);
    const QString s = ToQString(text);
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(s);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(s);
    else if (auto* v = qobject_cast<ReceiveTextView*>(w))
        v->SetText(WithNewlines(ToDisplayQString(text)));
    else if (auto* e = qobject_cast<SendBox*>(w))
        e->SetText(ForEditing(s));
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(s);
}

void QtHost::EnableWindow(int id, bool enable)
{
    if (QWidget* w = Control(id)) w->setEnabled(enable);
}

bool QtHost::IsWindowEnabled(int id) const
{
    QWidget* w = Control(id);
    return w && w->isEnabled();
}

void QtHost::ShowWindow(int id, bool show)
{
    if (QWidget* w = Control(id)) w->setVisible(show);
}

bool QtHost::IsWindowVisible(int id) const
{
    // The control's own state: the dialog asks before it is first shown too.
    QWidget* w = Control(id);
    return w && !w->isHidden();
}

// ---- Drop-down lists ----

int QtHost::AddString(int id, const Text& item)
{
    auto* c = qobject_cast<QComboBox*>(Control(id));
    if (!c) return -1;
    const int selected = c->currentIndex();
    c->addItem(ToQString(item));
    // Adding to an empty list selects nothing by itself.
    c->setCurrentIndex(selected);
    return c->count() - 1;
}

void QtHost::ResetContent(int id)
{
    if (auto* c = qobject_cast<QComboBox*>(Control(id))) c->clear();
}

int QtHost::GetCount(int id) const
{
    auto* c = qobject_cast<QComboBox*>(Control(id));
    return c ? c->count() : 0;
}

Text QtHost::GetLBText(int id, int index) const
{
    auto* c = qobject_cast<QComboBox*>(Control(id));
    return c && index >= 0 && index < c->count() ? FromQString(c->itemText(index)) : Text();
}

int QtHost::GetCurSel(int id) const
{
    auto* c = qobject_cast<QComboBox*>(Control(id));
    return c ? c->currentIndex() : -1;
}

void QtHost::SetCurSel(int id, int index)
{
    auto* c = qobject_cast<QComboBox*>(Control(id));
    if (!c) return;
    c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
}

void QtHost::SetItemTip(int id, int index, const Text& tip)
{
    auto* c = qobject_cast<QComboBox*>(Control(id));
    if (c && index >= 0 && index < c->count()) c->setItemData(index, ToQString(tip), Qt::ToolTipRole);
}

// ---- Check boxes ----

int QtHost::GetCheck(int id) const
{
    auto* b = qobject_cast<QCheckBox*>(Control(id));
    return b && b->isChecked() ? 1 : 0;
}

void QtHost::SetCheck(int id, int check)
{
    if (auto* b = qobject_cast<QCheckBox*>(Control(id))) b->setChecked(check != 0);
}

// ---- The receive view ----

void QtHost::InsertAtStart(int id, const Text& text)
{
    if (auto* v = qobject_cast<ReceiveTextView*>(Control(id)))
        v->InsertAtStart(WithNewlines(ToDisplayQString(text)));
}

void QtHost::AppendAtEnd(int id, const Text& text)
{
    auto* v = qobject_cast<ReceiveTextView*>(Control(id));
    if (!v) return;
    // Received text, as it comes in batch after batch, goes in once a frame.
    if (m_inBatch)
        v->AppendSoon(WithNewlines(ToDisplayQString(text)));
    else
        v->AppendAtEnd(WithNewlines(ToDisplayQString(text)));
}

int QtHost::GetLineCount(int id) const
{
    // Lines as shown, wrapped ones included.
    auto* v = qobject_cast<ReceiveTextView*>(Control(id));
    return v ? v->LineCount() : 1;
}

// ---- Context menus and the file-name prompt ----

void QtHost::SetContextMenu(int id, const std::vector<MenuCommand>& commands)
{
    QWidget* w = Control(id);
    if (!w) return;
    const bool first = m_menus.find(id) == m_menus.end();
    m_menus[id] = commands;
    if (!first) return;
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(w, &QWidget::customContextMenuRequested, w, [this, id, w](const QPoint& at) {
        // A scroll area reports the point in its viewport's coordinates.
        auto* area = qobject_cast<QAbstractScrollArea*>(w);
        const QPoint global = (area ? area->viewport() : w)->mapToGlobal(at);
        std::unique_ptr<QMenu> menu = ContextMenu(id);
        if (menu) menu->exec(global);
    });
}

std::unique_ptr<QMenu> QtHost::ContextMenu(int id)
{
    QWidget* w = Control(id);
    std::unique_ptr<QMenu> menu;
    if (auto* v = qobject_cast<ReceiveTextView*>(w)) v->ApplyPending(); // the menu acts on all of it
    if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        menu.reset(e->createStandardContextMenu());
    else
        menu = std::make_unique<QMenu>(w);
    auto it = m_menus.find(id);
    if (it == m_menus.end()) return menu;
    menu->addSeparator();
    for (const MenuCommand& c : it->second) {
        if (c.id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(ToQString(c.text));
        action->setCheckable(c.checkable);
        action->setChecked(c.checked);
        action->setEnabled(c.enabled);
        const int command = c.id;
        // Queued: the menu is gone and its loop has returned before the
        // command runs, which may open a prompt or a box of its own.
        QObject::connect(action, &QAction::triggered, m_window.get(), [this, command] {
            QTimer::singleShot(0, m_window.get(), [this, command] { Clicked(command); });
        });
    }
    return menu;
}

std::optional<std::string> QtHost::AskSaveFileName(const SaveFilePrompt& asked)
{
    const QString folder = QFile::decodeName(QByteArray::fromStdString(asked.folder));
    QFileDialog prompt(m_window.get(), ToQString(asked.caption), folder, ToQString(asked.filters));
    prompt.setAcceptMode(QFileDialog::AcceptSave);
    prompt.setFileMode(QFileDialog::AnyFile);
    prompt.selectFile(ToQString(asked.suggested));
    if (prompt.exec() != QDialog::Accepted || prompt.selectedFiles().isEmpty()) return std::nullopt;
    return QFile::encodeName(prompt.selectedFiles().front()).toStdString();
}

void QtHost::ShowFindBar(int id)
{
    if (auto* v = qobject_cast<ReceiveTextView*>(Control(id))) v->ShowFindBar();
}

void QtHost::SetZoom(int id, int steps)
{
    if (auto* v = qobject_cast<ReceiveTextView*>(Control(id))) v->SetZoom(steps);
}

std::string QtHost::ProgramFolder() const
{
    return QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
}

void QtHost::ShowAbout(const AboutInfo& about)
{
    std::unique_ptr<QDialog> window =
        MakeAboutWindow(about, m_window.get(), [this](const std::string& path) { return OpenDocument(path); });
    ApplyColours(window.get());
    window->exec();
}

bool QtHost::ShowLinkTest(const LinkTestStart& start)
{
    LinkTestWindow window(start, m_window.get());
    ApplyColours(&window);
    window.exec();
    return true;
}

bool QtHost::OpenDocument(const std::string& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path))));
}

// ---- Timers ----

void QtHost::SetTimer(unsigned id, unsigned ms)
{
    // Window timers run no faster than every 10 ms: a period of 0 never
    // turns into a busy loop.
    constexpr unsigned kShortestMs = 10, kLongestMs = 0x7FFFFFFF;
    const unsigned period = std::max(std::clamp(ms, kShortestMs, kLongestMs) / m_timeScale, 1u);
    ArmOrKeep(id, TimerArming{MonotonicClockNow() + std::chrono::milliseconds(period), period});
}

// The period from the first tick on is the time that was left (set when the
// arm is applied: a batch arms timer 1 once per byte).
void QtHost::SetTimerAt(unsigned id, MonotonicTime due)
{
    if (m_timeScale != 1) {
        const MonotonicTime now = MonotonicClockNow();
        due = now + std::max(due - now, MonotonicTime::duration::zero()) / m_timeScale;
    }
    ArmOrKeep(id, TimerArming{due, 0});
}

void QtHost::KillTimer(unsigned id)
{
    ArmOrKeep(id, std::nullopt);
}

// While a batch is handled, the arms of its timers are kept and applied once
// at its end: each keeps the due time it was given.
void QtHost::ArmOrKeep(unsigned id, std::optional<TimerArming> arming)
{
    if (!m_inBatch) return ApplyTimer(id, arming);
    for (auto& [timer, kept] : m_batchTimers)
        if (timer == id) return void(kept = arming);
    m_batchTimers.emplace_back(id, arming);
}

void QtHost::ApplyTimer(unsigned id, const std::optional<TimerArming>& arming)
{
    if (!arming) {
        auto it = m_timers.find(id);
        if (it != m_timers.end()) it->second.timer->stop();
        return;
    }
    ArmedTimer& armed = m_timers[id];
    if (!armed.timer) {
        armed.timer = std::make_unique<QTimer>();
        armed.timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(armed.timer.get(), &QTimer::timeout, armed.timer.get(), [this, id] { TimerFired(id); });
    }
    armed.arming = *arming;
    const auto first = std::max(std::chrono::ceil<std::chrono::milliseconds>(arming->due - MonotonicClockNow()),
                                std::chrono::milliseconds(0));
    if (armed.arming.periodMs == 0) armed.arming.periodMs = static_cast<unsigned>(std::max<int64_t>(first.count(), 1));
    armed.timer->start(first);
}

void QtHost::TimerFired(unsigned id)
{
    if (!m_dialog) return;
    if (m_waitDepth > 0) {
        // One tick that fell into a wait runs right after it, as a late one.
        if (std::find(m_deferredTimers.begin(), m_deferredTimers.end(), id) == m_deferredTimers.end())
            m_deferredTimers.push_back(id);
        return;
    }
    ArmedTimer& armed = m_timers[id];
    // Bytes handed over before the tick are handled before it, so a timer
    // never ends what they continue; one of them may re-arm or kill it.
    if (!m_inBatch && m_mailbox->HasRequests()) {
        ServeRequests(false);
        if (!armed.timer->isActive() || armed.arming.due > MonotonicClockNow()) return;
    }
    // From the first tick on, the timer keeps its period.
    const std::chrono::milliseconds period(armed.arming.periodMs);
    armed.arming.due = MonotonicClockNow() + period;
    if (armed.timer->intervalAsDuration() != period) armed.timer->setInterval(period);
    m_dialog->OnTimer(id);
}

void QtHost::Clicked(int id)
{
    RunOrDefer([this, id] {
        if (m_dialog) m_dialog->OnCommand(id);
    });
}

void QtHost::RunOrDefer(std::function<void()> input)
{
    if (m_waitDepth > 0) return m_deferredInput.push_back(std::move(input));
    input();
}

// ---- Boxes and deliveries ----

std::unique_ptr<QMessageBox> QtHost::MakeBox(const Text& text, const Text& caption, bool error)
{
    auto box =
        std::make_unique<QMessageBox>(error ? QMessageBox::Critical : QMessageBox::NoIcon,
                                      error ? ToQString(caption) : QString::fromLatin1(kApplicationTitle),
                                      ToQString(text), QMessageBox::Ok, m_window.get());
    box->setTextFormat(Qt::PlainText);
    FitBoxToCaption(*box);
    ApplyColours(box.get());
    return box;
}

void QtHost::ShowBox(const Text& text, const Text& caption, bool error)
{
    // A box of the GUI thread's own handler: it returns when the box is
    // closed; timers and deliveries go on under it.
    MakeBox(text, caption, error)->exec();
}

// A box of another thread: up without a loop of its own; closing it releases
// the thread that asked for it.
void QtHost::OpenBoxFor(DeliveryRequest& request)
{
    if (!m_window) return m_mailbox->Complete(request, 0);
    QMessageBox* box = MakeBox(request.text, request.caption, request.error).release();
    box->setWindowModality(Qt::ApplicationModal);
    m_openBoxes[box] = &request;
    QObject::connect(box, &QDialog::finished, box, [this, box] {
        auto it = m_openBoxes.find(box);
        if (it == m_openBoxes.end()) return;
        DeliveryRequest* released = it->second;
        m_openBoxes.erase(it);
        box->deleteLater();
        m_mailbox->Complete(*released, 0);
    });
    box->show();
}

void QtHost::CloseOtherThreadsBoxes()
{
    std::vector<QMessageBox*> boxes;
    for (const auto& [box, request] : m_openBoxes)
        boxes.push_back(box);
    for (QMessageBox* box : boxes)
        box->done(QMessageBox::Ok); // its finished signal releases the thread
}

void QtHost::ReleaseOpenBoxes()
{
    auto boxes = std::move(m_openBoxes);
    m_openBoxes.clear();
    for (auto& [box, request] : boxes) {
        QObject::disconnect(box, nullptr, nullptr, nullptr);
        delete box;
        m_mailbox->Complete(*request, 0);
    }
}

void QtHost::Serve()
{
    if (!ServeRequests(true)) return;
    if (m_waitDepth > 0) {
        m_deferredPosted = true;
        return;
    }
    while (std::optional<PostedMessage> posted = m_mailbox->TakePosted())
        if (m_dialog) m_dialog->OnMessage(posted->message, posted->wParam, posted->lParam);
}

// False when a batch was served and the next one already waits: with
// oneBatch, that one is served on the next turn of the event loop (the
// monitor thread reads one ahead), so timers, input and painting run between
// the batches of a flood.
bool QtHost::ServeRequests(bool oneBatch)
{
    while (DeliveryRequest* r = m_mailbox->Take()) {
        if (r->kind == DeliveryRequest::Kind::Box) {
            OpenBoxFor(*r);
            continue;
        }
        const bool batch = r->kind == DeliveryRequest::Kind::Batch;
        m_mailbox->Complete(*r, Handle(*r));
        if (oneBatch && batch && m_mailbox->HasRequests()) {
            m_mailbox->Wake();
            return false;
        }
    }
    return true;
}

void QtHost::HandleBatch(const SentMessage* messages, size_t count, intptr_t lParam)
{
    m_inBatch = true;
    for (size_t i = 0; i < count && m_dialog; ++i)
        m_dialog->OnSentMessage(messages[i], lParam);
    m_inBatch = false;
    for (const auto& [id, arming] : m_batchTimers)
        ApplyTimer(id, arming);
    m_batchTimers.clear();
}

intptr_t QtHost::Request(DeliveryRequest& request)
{
    if (!OnGuiThread()) return m_mailbox->Deliver(request);
    if (request.kind != DeliveryRequest::Kind::Box) return Handle(request);
    ShowBox(request.text, request.caption, request.error);
    return 0;
}

// A message or a batch, on the GUI thread.
intptr_t QtHost::Handle(const DeliveryRequest& request)
{
    if (request.kind == DeliveryRequest::Kind::Batch) {
        HandleBatch(request.batch, request.count, request.lParam);
        return 0;
    }
    return m_dialog ? m_dialog->OnMessage(request.message, request.wParam, request.lParam) : 0;
}

void QtHost::MessageBox(const Text& text)
{
    DeliveryRequest r;
    r.kind = DeliveryRequest::Kind::Box;
    r.text = text;
    Request(r);
}

void QtHost::ErrorBox(const Text& text, const Text& caption)
{
    DeliveryRequest r;
    r.kind = DeliveryRequest::Kind::Box;
    r.text = text;
    r.caption = caption;
    r.error = true;
    Request(r);
}

intptr_t QtHost::SendMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    DeliveryRequest r;
    r.message = message;
    r.wParam = wParam;
    r.lParam = lParam;
    return Request(r);
}

namespace
{

DeliveryRequest BatchRequest(const SentMessage* messages, size_t count, intptr_t lParam)
{
    DeliveryRequest r;
    r.kind = DeliveryRequest::Kind::Batch;
    r.batch = messages;
    r.count = count;
    r.lParam = lParam;
    return r;
}

} // namespace

void QtHost::SendMessages(const SentMessage* messages, size_t count, intptr_t lParam)
{
    DeliveryRequest r = BatchRequest(messages, count, lParam);
    Request(r);
}

// A batch queued behind the one being handled is handled right after it: the
// GUI thread does not go to sleep between the batches of a flood.
void QtHost::HandOverMessages(const SentMessage* messages, size_t count, intptr_t lParam)
{
    if (OnGuiThread()) return HandleBatch(messages, count, lParam);
    auto request = std::make_unique<DeliveryRequest>(BatchRequest(messages, count, lParam));
    DeliveryRequest& r = *request;
    {
        std::lock_guard<std::mutex> lock(m_handedOverLock);
        m_handedOver[std::this_thread::get_id()].push_back(std::move(request));
    }
    m_mailbox->HandOver(r);
}

void QtHost::WaitHandled()
{
    if (OnGuiThread()) return;
    std::unique_ptr<DeliveryRequest> oldest;
    {
        std::lock_guard<std::mutex> lock(m_handedOverLock);
        auto it = m_handedOver.find(std::this_thread::get_id());
        if (it == m_handedOver.end()) return;
        oldest = std::move(it->second.front());
        it->second.pop_front();
        if (it->second.empty()) m_handedOver.erase(it);
    }
    m_mailbox->WaitDone(*oldest);
}

void QtHost::PostMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    m_mailbox->Post({message, wParam, lParam});
}

void QtHost::WaitUntil(const std::function<bool()>& done)
{
    // Polled as well, in case a wake-up came before the loop ran.
    constexpr int kPollMs = 10;
    ++m_waitDepth;
    while (!done()) {
        QEventLoop loop;
        m_waitLoops.push_back(&loop);
        QTimer::singleShot(kPollMs, &loop, &QEventLoop::quit);
        loop.exec();
        m_waitLoops.pop_back();
    }
    if (--m_waitDepth == 0 && (!m_deferredTimers.empty() || !m_deferredInput.empty() || m_deferredPosted))
        QTimer::singleShot(0, m_mailbox.get(), [this] { RunDeferred(); });
}

void QtHost::WakeWaiter()
{
    QMetaObject::invokeMethod(
        m_mailbox.get(),
        [this] {
            for (QEventLoop* loop : m_waitLoops)
                loop->quit();
        },
        Qt::QueuedConnection);
}

// What came during a wait, in the order a user would expect: input, then
// timer ticks (each only if its timer is still armed), then posted messages.
void QtHost::RunDeferred()
{
    if (m_waitDepth > 0) return; // a new wait: its end runs them
    auto input = std::move(m_deferredInput);
    auto timers = std::move(m_deferredTimers);
    m_deferredInput.clear();
    m_deferredTimers.clear();
    for (auto& action : input)
        RunOrDefer(std::move(action));
    for (unsigned id : timers) {
        auto it = m_timers.find(id);
        if (it != m_timers.end() && it->second.timer->isActive()) TimerFired(id);
    }
    if (m_deferredPosted) {
        m_deferredPosted = false;
        m_mailbox->Wake();
    }
}

// ---- Headless runs and tests ----

void QtHost::SetShownHook(std::function<void(QtHost&)> hook)
{
    m_shownHook = std::move(hook);
}

void QtHost::SetScreen(QScreen* screen)
{
    m_screen = screen;
}

void QtHost::CloseWindow()
{
    if (m_window) m_window->close();
}

QImage QtHost::Screenshot() const
{
    if (m_window)
        for (ReceiveTextView* v : m_window->findChildren<ReceiveTextView*>())
            v->ApplyPending();
    return m_window ? m_window->grab().toImage() : QImage();
}

// Encoded in memory and saved as every file of the program is: whole, and
// only as a regular file (QImage::save would write through a link or into a device).
bool QtHost::SaveScreenshot(const std::string& path) const
{
    const QImage image = Screenshot();
    QByteArray png;
    QBuffer buffer(&png);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return false;
    StdioFile file;
    if (!file.Open(path, StdioFile::WriteBinary)) return false;
    file.Write(Text(std::string_view(png.constData(), static_cast<size_t>(png.size()))));
    return file.Close();
}
