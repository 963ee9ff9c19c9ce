/*
 * Plays the window system for a dialog under test, with controls held in memory and a clock that
 * moves only when the test advances it. Start attaches the dialog; timers and test actions then
 * share m_schedule, which FireDue runs in order of due time. Calls from other threads become
 * requests in m_pending, guarded by m_mutex, and wait until the test thread serves them from
 * Settle or WaitUntil. Close detaches the dialog and releases the threads still queued. A host
 * serves one dialog, once.
 */
#include "virtual_host.h"

#include "app/dialog_template.h"
#include "platform/encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

// What the host remembers of one control. items and tips run in parallel and must keep the same
// length; selection is -1 or a valid index into items, and check is 0 or 1.
struct VirtualHost::ControlState {
    ControlKind kind;
    Text text;
    bool enabled = true;
    bool visible = true;
    int check = 0;
    std::vector<Text> items;
    std::vector<Text> tips;
    int selection = -1;
    int setTextCount = 0;
    std::vector<Insertion> insertions;
};

// One entry of the virtual schedule. A timer stays in it and gets a new due time at each firing,
// while a test action is removed before it runs and leaves id and period at 0.
struct VirtualHost::Scheduled {
    bool timer;      // a dialog timer, or a test action
    unsigned id;     // timer id
    unsigned period; // timer period in ms
    int64_t due;
    uint64_t sequence; // arming order, for ties
    std::function<void()> action;
};

// A call handed to the test thread. It is held by shared_ptr because the queue, the serving code
// and a blocked sender may refer to it at once. The sender sleeps until done is set, so whoever
// takes a request off the queue must set it.
struct VirtualHost::Request {
    bool isBox = false;
    bool posted = false;            // nobody waits for it
    std::vector<SentMessage> batch; // a batch instead of one message
    unsigned message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    Box box;
    intptr_t result = 0;
    bool done = false; // guarded by m_mutex
};

std::string VirtualHost::Box::TextUtf8() const
{
    return Cp936ToUtf8(text.bytes());
}

std::string VirtualHost::Box::CaptionUtf8() const
{
    return Cp936ToUtf8(caption.bytes());
}

VirtualHost::VirtualHost() : m_testThread(std::this_thread::get_id())
{
    for (const ControlTemplate& t : ConfigDialogTemplate().controls) {
        // A control with id 0 gets no state, so addressing id 0 later fails like any unknown id.
        if (t.id == 0) continue;
        auto c = std::make_unique<ControlState>();
        c->kind = t.kind;
        c->text = Ui(t.caption);
        c->visible = t.visible;
        for (std::string_view item : t.items)
            c->items.push_back(Ui(item));
        // One empty tip for each item from the template, to keep the two lists in step.
        c->tips.resize(c->items.size());
        m_controls[t.id] = std::move(c);
    }
}

VirtualHost::~VirtualHost()
{
    // Never call the dialog here: it is usually destroyed already. Only make
    // sure no other thread stays blocked on this host.
    ReleasePending();
}

// ---------------------------------------------------------------- life

void VirtualHost::Start(DialogProcedure& dialog)
{
    RequireTestThread("Start");
    // m_closed is never reset, so a closed host cannot be started again either.
    if (m_dialog != nullptr || m_closed) {
        ADD_FAILURE() << "VirtualHost::Start: the dialog was started already";
        return;
    }
    // The pointer and m_accepting are set before OnInitDialog, because SetTimer does nothing
    // without a dialog and a request from another thread is not queued while m_accepting is false.
    m_dialog = &dialog;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_accepting = true;
    }
    m_initResult = dialog.OnInitDialog();
}

// Ends the dialog with the given result. A second call returns early, so the first result stands.
void VirtualHost::Close(int result)
{
    RequireTestThread("Close");
    if (m_dialog == nullptr) return;
    m_dialog->OnDestroy();
    // OnDestroy has had its chance to kill the timers; the ones still armed are noted here for
    // tests to check.
    for (const Scheduled& s : m_schedule)
        if (s.timer) m_armedAfterDestroy.push_back(s.id);
    m_dialog = nullptr;
    m_closed = true;
    m_closedWith = result;
    // Only timers go with the window. Test actions stay scheduled and still run when the clock
    // reaches them.
    std::erase_if(m_schedule, [](const Scheduled& s) { return s.timer; });
    ReleasePending();
}

int VirtualHost::RunModal(DialogProcedure& dialog)
{
    Start(dialog);
    if (m_modalScript) m_modalScript();
    // The script may have closed the dialog itself, with its own result; only a dialog left open
    // is closed here.
    if (IsOpen()) Close();
    return m_closedWith;
}

// --------------------------------------------------------- virtual time

void VirtualHost::Advance(int64_t ms)
{
    // A negative step counts as 0, which still settles and fires whatever is due now.
    AdvanceTo(Now() + (ms > 0 ? ms : 0));
}

// Moves the clock to t and stops at each due time on the way. With a 30 ms timer armed at 0,
// AdvanceTo(100) fires it at 30, 60 and 90, then leaves the clock at 100 and the timer due at 120.
// A t in the past does not turn the clock back.
void VirtualHost::AdvanceTo(int64_t t)
{
    RequireTestThread("Advance");
    // Work already queued is handled at the old time, before the clock moves.
    Settle();
    FireDue(t);
    if (Now() < t) m_now = t;
}

// Runs the entries due up to target, earliest first and in arming order on a tie. The schedule is
// searched afresh each round because a callback may add, move or remove entries.
void VirtualHost::FireDue(int64_t target)
{
    for (;;) {
        auto next = m_schedule.end();
        for (auto it = m_schedule.begin(); it != m_schedule.end(); ++it) {
            if (it->due > target) continue;
            if (next == m_schedule.end() || it->due < next->due ||
                (it->due == next->due && it->sequence < next->sequence))
                next = it;
        }
        if (next == m_schedule.end()) return;
        // An overdue entry runs at the present time: an action set for 50 when the clock shows 80
        // runs at 80.
        if (next->due > Now()) m_now = next->due;
        if (next->timer) {
            // Copied because OnTimer may change m_schedule, after which next is no longer valid.
            const unsigned id = next->id;
            // A timer stays armed until it is killed: its next period starts now.
            next->due = Now() + next->period;
            // The new number puts this timer behind entries already waiting for the same
            // millisecond.
            next->sequence = ++m_sequence;
            m_fired.push_back({id, Now()});
            // Called after re-arming, so a KillTimer or SetTimer inside the handler has the last
            // word.
            if (m_dialog != nullptr) m_dialog->OnTimer(id);
        } else {
            // Taken out of the schedule before it runs, because the action may itself call At or
            // SetTimer and so move the elements, and a nested advance must not find it again.
            std::function<void()> action = std::move(next->action);
            m_schedule.erase(next);
            action();
        }
        // Lets other threads react to this step at its own virtual time, before the next entry
        // moves the clock.
        Settle();
    }
}

void VirtualHost::At(int64_t t, std::function<void()> fn)
{
    RequireTestThread("At");
    m_schedule.push_back({false, 0, 0, t, ++m_sequence, std::move(fn)});
}

// Serves requests and runs pumps until nothing is left to do. It returns true after a pass that
// served nothing, woke no pump, found the quiet checks content and saw an empty queue under the
// lock. The limit is real time, not virtual time, and running into it fails the test.
bool VirtualHost::Settle()
{
    RequireTestThread("Settle");
    const auto deadline = std::chrono::steady_clock::now() + kSettleLimit;
    for (;;) {
        bool did = false;
        while (ServeOne())
            did = true;
        // While the test thread serves another thread's request (a box from
        // the monitor thread, say), that thread is held here and cannot
        // become quiet: only the queue and the pumps count then.
        bool quiet = true;
        if (m_serving == 0)
            for (size_t i = 0; i < m_quietChecks.size() && quiet; ++i)
                quiet = m_quietChecks[i]();
        // The pumps run after the quiet checks: bytes the monitor thread
        // handed over just before it became quiet are then seen by this pass.
        for (size_t i = 0; i < m_pumps.size(); ++i)
            if (m_pumps[i]()) did = true;
        if (!did) {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Quiet, and no pump woke anything: nobody can queue a request now.
            if (quiet && m_pending.empty()) return true;
            // A new request ends this wait at once. A quiet check or pump has no such signal, so
            // they are polled again after 200 microseconds.
            m_changed.wait_for(lock, std::chrono::microseconds(200), [this] { return !m_pending.empty(); });
        }
        // Tested after busy passes too, so threads that keep producing work cannot hold the test
        // here forever.
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "VirtualHost::Settle: not quiet after " << kSettleLimit.count() << " s";
            return false;
        }
    }
}

// The check must return true while its source is idle. It is called repeatedly during Settle, on
// the test thread.
void VirtualHost::AddQuietCheck(std::function<bool()> quiet)
{
    RequireTestThread("AddQuietCheck");
    m_quietChecks.push_back(std::move(quiet));
}

// The pump must return true only when it did some work; one that returned true each time would
// keep Settle from finishing.
void VirtualHost::AddPump(std::function<bool()> pump)
{
    RequireTestThread("AddPump");
    m_pumps.push_back(std::move(pump));
}

// -------------------------------------------------------------- timers

void VirtualHost::SetTimer(unsigned id, unsigned ms)
{
    RequireTestThread("SetTimer");
    if (m_dialog == nullptr) return; // no window, no timer
    // The period is kept between kMinimumTimerMs and 0x7FFFFFFF, so a request for 0 ms cannot fire
    // without end at one instant.
    const unsigned period = std::clamp(ms, kMinimumTimerMs, 0x7FFFFFFFu);
    // One timer per id: setting it again replaces the period and restarts the wait from now.
    for (Scheduled& s : m_schedule) {
        if (s.timer && s.id == id) {
            s.period = period;
            s.due = Now() + period;
            s.sequence = ++m_sequence;
            return;
        }
    }
    m_schedule.push_back({true, id, period, Now() + period, ++m_sequence, {}});
}

// Virtual time t ms is the monotonic time t ms after the clock's epoch.
MonotonicTime VirtualHost::MonotonicNow() const
{
    return MonotonicTime(std::chrono::milliseconds(Now()));
}

// Arms a timer for a point in time. SetTimer does the bookkeeping, then the due time is corrected
// to the exact remainder.
void VirtualHost::SetTimerAt(unsigned id, MonotonicTime due)
{
    RequireTestThread("SetTimerAt");
    if (m_dialog == nullptr) return;
    // Rounded up so that the timer never fires early: a deadline at 10.2 ms becomes 11.
    const int64_t at = std::chrono::ceil<std::chrono::milliseconds>(due.time_since_epoch()).count();
    // A deadline already passed fires at the next chance, as soon as the clock moves.
    const int64_t left = std::max<int64_t>(at - Now(), 0);
    SetTimer(id, static_cast<unsigned>(std::min<int64_t>(left, 0x7FFFFFFF)));
    // SetTimer may have raised a short wait to the minimum period. Only the first firing gets the
    // true remainder; later ones follow the raised period.
    for (Scheduled& s : m_schedule)
        if (s.timer && s.id == id) s.due = Now() + left;
}

void VirtualHost::KillTimer(unsigned id)
{
    RequireTestThread("KillTimer");
    Unschedule(true, id);
}

// The timer flag must match as well as the id, because test actions carry id 0 and a timer could
// use that id too.
void VirtualHost::Unschedule(bool timer, unsigned id)
{
    std::erase_if(m_schedule, [&](const Scheduled& s) { return s.timer == timer && s.id == id; });
}

bool VirtualHost::TimerArmed(unsigned id) const
{
    return TimerDue(id).has_value();
}

std::optional<int64_t> VirtualHost::TimerDue(unsigned id) const
{
    for (const Scheduled& s : m_schedule)
        if (s.timer && s.id == id) return s.due;
    return std::nullopt;
}

std::optional<unsigned> VirtualHost::TimerPeriod(unsigned id) const
{
    for (const Scheduled& s : m_schedule)
        if (s.timer && s.id == id) return s.period;
    return std::nullopt;
}

// Counts over the whole life of the host, since m_fired keeps its entries when a timer is killed
// or set again.
int VirtualHost::FireCount(unsigned id) const
{
    return static_cast<int>(
        std::count_if(m_fired.begin(), m_fired.end(), [id](const FiredTimer& f) { return f.id == id; }));
}

// --------------------------------------------------------- user actions

bool VirtualHost::UserCanReach(const ControlState* c) const
{
    // The common condition for clicking, typing and choosing from a list: an open dialog and a
    // control that is enabled and visible.
    return m_dialog != nullptr && c != nullptr && c->enabled && c->visible;
}

void VirtualHost::Click(int id)
{
    if (!TryClick(id))
        ADD_FAILURE() << "click on control " << id
                      << " that a user cannot click (disabled, hidden, not a button, or dialog closed)";
}

// Like Click, but an unreachable control gives false instead of a test failure. An id the template
// lacks still fails the test, through Find.
bool VirtualHost::TryClick(int id)
{
    RequireTestThread("Click");
    ControlState* c = Find(id, "Click");
    if (!UserCanReach(c)) return false;
    if (c->kind != ControlKind::PushButton && c->kind != ControlKind::DefPushButton &&
        c->kind != ControlKind::CheckBox)
        return false;
    // Toggled before OnCommand, so the handler already reads the new state through GetCheck.
    if (c->kind == ControlKind::CheckBox) c->check = c->check ? 0 : 1; // an auto check box
    m_dialog->OnCommand(id);
    return true;
}

void VirtualHost::Type(int id, const Text& cp936)
{
    RequireTestThread("Type");
    ControlState* c = Find(id, "Type");
    const bool editable =
        c != nullptr && (c->kind == ControlKind::Edit || c->kind == ControlKind::MultiLineEdit ||
                         c->kind == ControlKind::RichEdit);
    if (!UserCanReach(c) || !editable) {
        ADD_FAILURE() << "typing into control " << id << " that a user cannot type into";
        return;
    }
    // Replaces the whole text as a user's edit. The dialog is not notified, and setTextCount stays
    // as it is because it counts the dialog's own writes.
    c->text = cp936;
}

void VirtualHost::TypeUtf8(int id, std::string_view utf8)
{
    Type(id, Text(Utf8ToCp936(utf8)));
}

void VirtualHost::OpenList(int id)
{
    RequireTestThread("OpenList");
    ControlState* c = Find(id, "OpenList");
    if (!UserCanReach(c) || c->kind != ControlKind::DropDownList) {
        ADD_FAILURE() << "opening the list of control " << id << ", which a user cannot do";
        return;
    }
    // The dialog may change the list in this call, so a test that depends on that opens the list
    // before it calls Select.
    m_dialog->OnDropDown(id);
}

void VirtualHost::Select(int id, int index)
{
    RequireTestThread("Select");
    ControlState* c = Find(id, "Select");
    if (!UserCanReach(c) || c->kind != ControlKind::DropDownList || index < 0 ||
        index >= static_cast<int>(c->items.size())) {
        ADD_FAILURE() << "selecting item " << index << " of control " << id << ", which a user cannot do";
        return;
    }
    // Only the selection changes; the dialog gets no notification and sees it when it next asks.
    c->selection = index;
}

// Offers the key to the dialog first and returns true if the dialog consumed it. Otherwise the
// default action follows and the result is false, even when that action closed the dialog.
bool VirtualHost::PressKey(int id, int key)
{
    RequireTestThread("PressKey");
    if (m_dialog == nullptr) {
        ADD_FAILURE() << "key press on a closed dialog";
        return false;
    }
    const WindowMessage message{WM_KEYDOWN, static_cast<uintptr_t>(key), 0, id};
    if (m_dialog->PreTranslateMessage(message)) return true;
    // The platform's default handling of the key.
    ControlState* c = Find(id, "PressKey");
    // Enter adds a line break in a multi-line control; anywhere else it closes the dialog with
    // IDOK_RESULT.
    if (key == VK_RETURN && c != nullptr &&
        (c->kind == ControlKind::MultiLineEdit || c->kind == ControlKind::RichEdit)) {
        c->text += "\r\n";
    } else if (key == VK_RETURN) {
        Close(IDOK_RESULT);
    } else if (key == VK_ESCAPE) {
        Close(IDCANCEL_RESULT);
    }
    return false;
}

// --------------------------------------------------- state for asserts

bool VirtualHost::HasControl(int id) const
{
    return m_controls.count(id) != 0;
}

ControlKind VirtualHost::Kind(int id) const
{
    const ControlState* c = Find(id, "Kind");
    // Label is only a filler for an unknown id; Find has already failed the test by then.
    return c != nullptr ? c->kind : ControlKind::Label;
}

std::string VirtualHost::TextUtf8(int id) const
{
    return Cp936ToUtf8(GetWindowText(id).bytes());
}

std::vector<std::string> VirtualHost::ItemsUtf8(int id) const
{
    std::vector<std::string> out;
    if (const ControlState* c = Find(id, "ItemsUtf8"))
        for (const Text& item : c->items)
            out.push_back(Cp936ToUtf8(item.bytes()));
    return out;
}

std::string VirtualHost::SelectedUtf8(int id) const
{
    const int sel = GetCurSel(id);
    return sel < 0 ? std::string() : Cp936ToUtf8(GetLBText(id, sel).bytes());
}

Text VirtualHost::ItemTip(int id, int index) const
{
    const ControlState* c = Find(id, "ItemTip");
    if (c == nullptr || index < 0 || index >= static_cast<int>(c->tips.size())) return Text();
    return c->tips[static_cast<size_t>(index)];
}

int VirtualHost::SetTextCount(int id) const
{
    const ControlState* c = Find(id, "SetTextCount");
    return c != nullptr ? c->setTextCount : 0;
}

const std::vector<VirtualHost::Insertion>& VirtualHost::Insertions(int id) const
{
    // An unknown id needs something that outlives the call, because the function returns a
    // reference.
    static const std::vector<Insertion> kNone;
    const ControlState* c = Find(id, "Insertions");
    return c != nullptr ? c->insertions : kNone;
}

int VirtualHost::InsertionCount(int id) const
{
    return static_cast<int>(Insertions(id).size());
}

// Returns a copy made under the lock, since a thread calling after Close adds its box to m_boxes
// directly.
std::vector<VirtualHost::Box> VirtualHost::Boxes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_boxes;
}

// Queues what the test does while a box is open. Each box shown by ShowBox uses up one action,
// oldest first, and a box that finds none returns at once.
void VirtualHost::OnNextBox(std::function<void()> fn)
{
    RequireTestThread("OnNextBox");
    m_boxActions.push_back(std::move(fn));
}

// Counts CR, LF and CRLF each as one break, so "a\r\nb\rc\n" has 4 lines and an empty text has 1.
// Going byte by byte is sound because the second byte of a cp936 character is never CR or LF.
int VirtualHost::CountLines(const Text& text)
{
    const std::string& s = text.bytes();
    int lines = 1;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            ++lines;
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else if (s[i] == '\n') {
            ++lines;
        }
    }
    return lines;
}

// ---------------------------------------------------------- WindowHost

void VirtualHost::SetDialogBkColor(Rgb background, Rgb text)
{
    m_background = background;
    m_textColour = text;
}

void VirtualHost::SetIcon(int iconId, bool big)
{
    RequireTestThread("SetIcon");
    (big ? m_bigIcon : m_smallIcon) = iconId;
}

Text VirtualHost::GetWindowText(int id) const
{
    RequireTestThread("GetWindowText");
    const ControlState* c = Find(id, "GetWindowText");
    if (c == nullptr) return Text();
    // A drop-down list's text is its selected item.
    if (c->kind == ControlKind::DropDownList)
        return c->selection < 0 ? Text() : c->items[static_cast<size_t>(c->selection)];
    return c->text;
}

void VirtualHost::SetWindowText(int id, const Text& text)
{
    RequireTestThread("SetWindowText");
    if (ControlState* c = Find(id, "SetWindowText")) {
        // Counted for a drop-down list too, although its text follows the selection and is left
        // unchanged.
        ++c->setTextCount;
        if (c->kind != ControlKind::DropDownList) c->text = text;
    }
}

void VirtualHost::EnableWindow(int id, bool enable)
{
    SetFlag(id, &ControlState::enabled, enable, "EnableWindow");
}

bool VirtualHost::IsWindowEnabled(int id) const
{
    return Flag(id, &ControlState::enabled, "IsWindowEnabled");
}

void VirtualHost::ShowWindow(int id, bool show)
{
    SetFlag(id, &ControlState::visible, show, "ShowWindow");
}

bool VirtualHost::IsWindowVisible(int id) const
{
    return Flag(id, &ControlState::visible, "IsWindowVisible");
}

int VirtualHost::AddString(int id, const Text& item)
{
    RequireTestThread("AddString");
    ControlState* c = Find(id, "AddString");
    if (c == nullptr) return -1;
    c->items.push_back(item);
    // Every new item needs its own tip slot, or SetItemTip would ignore its index.
    c->tips.emplace_back();
    return static_cast<int>(c->items.size()) - 1;
}

void VirtualHost::ResetContent(int id)
{
    RequireTestThread("ResetContent");
    ControlState* c = Find(id, "ResetContent");
    if (c == nullptr) return;
    // The selection must go with the items, because GetWindowText uses it as an index without
    // checking the upper bound.
    c->items.clear();
    c->tips.clear();
    c->selection = -1;
}

int VirtualHost::GetCount(int id) const
{
    RequireTestThread("GetCount");
    const ControlState* c = Find(id, "GetCount");
    return c != nullptr ? static_cast<int>(c->items.size()) : 0;
}

Text VirtualHost::GetLBText(int id, int index) const
{
    RequireTestThread("GetLBText");
    const ControlState* c = Find(id, "GetLBText");
    if (c == nullptr || index < 0 || index >= static_cast<int>(c->items.size())) return Text();
    return c->items[static_cast<size_t>(index)];
}

int VirtualHost::GetCurSel(int id) const
{
    RequireTestThread("GetCurSel");
    const ControlState* c = Find(id, "GetCurSel");
    return c != nullptr ? c->selection : -1;
}

void VirtualHost::SetCurSel(int id, int index)
{
    RequireTestThread("SetCurSel");
    ControlState* c = Find(id, "SetCurSel");
    if (c == nullptr) return;
    // An index out of range clears the selection, as the list control does.
    c->selection = index >= 0 && index < static_cast<int>(c->items.size()) ? index : -1;
}

void VirtualHost::SetItemTip(int id, int index, const Text& tip)
{
    RequireTestThread("SetItemTip");
    ControlState* c = Find(id, "SetItemTip");
    // An index out of range is ignored without failing the test.
    if (c != nullptr && index >= 0 && index < static_cast<int>(c->tips.size()))
        c->tips[static_cast<size_t>(index)] = tip;
}

int VirtualHost::GetCheck(int id) const
{
    RequireTestThread("GetCheck");
    const ControlState* c = Find(id, "GetCheck");
    return c != nullptr ? c->check : 0;
}

void VirtualHost::SetCheck(int id, int check)
{
    RequireTestThread("SetCheck");
    if (ControlState* c = Find(id, "SetCheck")) c->check = check ? 1 : 0;
}

// Puts text in front and logs the piece with its position, true meaning at the start. setTextCount
// is untouched, so a test can tell an insertion from a full rewrite.
void VirtualHost::InsertAtStart(int id, const Text& text)
{
    RequireTestThread("InsertAtStart");
    if (ControlState* c = Find(id, "InsertAtStart")) {
        c->text = text + c->text;
        c->insertions.push_back({true, text});
    }
}

void VirtualHost::AppendAtEnd(int id, const Text& text)
{
    RequireTestThread("AppendAtEnd");
    if (ControlState* c = Find(id, "AppendAtEnd")) {
        c->text += text;
        c->insertions.push_back({false, text});
    }
}

int VirtualHost::GetLineCount(int id) const
{
    RequireTestThread("GetLineCount");
    const ControlState* c = Find(id, "GetLineCount");
    return c != nullptr ? CountLines(c->text) : 1;
}

void VirtualHost::MessageBox(const Text& text)
{
    Box box;
    box.text = text;
    ShowBoxFromAnyThread(std::move(box));
}

void VirtualHost::ErrorBox(const Text& text, const Text& caption)
{
    Box box;
    box.text = text;
    box.caption = caption;
    box.errorIcon = true;
    ShowBoxFromAnyThread(std::move(box));
}

intptr_t VirtualHost::SendMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    // On the test thread this is a plain call. Queuing it would block the one thread that serves
    // the queue.
    if (OnTestThread()) return m_dialog != nullptr ? m_dialog->OnMessage(message, wParam, lParam) : 0;
    auto request = std::make_shared<Request>();
    request->message = message;
    request->wParam = wParam;
    request->lParam = lParam;
    return Marshal(std::move(request));
}

// Hands over several messages as one request, so no other request is served between them unless a
// handler itself settles or waits. From another thread the call returns after the last one is
// handled.
void VirtualHost::SendMessages(const SentMessage* messages, size_t count, intptr_t lParam)
{
    auto request = std::make_shared<Request>();
    request->batch.assign(messages, messages + count);
    request->lParam = lParam;
    if (OnTestThread()) {
        // The dialog is checked before each message, because an earlier one may have closed it.
        for (const SentMessage& m : request->batch)
            if (m_dialog != nullptr) m_dialog->OnSentMessage(m, lParam);
        return;
    }
    Marshal(std::move(request));
}

// Queued even when called on the test thread, and handled by a later Settle. Without an open
// dialog the message is dropped.
void VirtualHost::PostMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    auto request = std::make_shared<Request>();
    request->posted = true;
    request->message = message;
    request->wParam = wParam;
    request->lParam = lParam;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_accepting) return;
    m_pending.push_back(std::move(request));
    m_changed.notify_all();
}

// Blocks the test thread until done() holds, while still serving the threads it may be waiting
// for.
void VirtualHost::WaitUntil(const std::function<bool()>& done)
{
    RequireTestThread("WaitUntil");
    const auto deadline = std::chrono::steady_clock::now() + kSettleLimit;
    while (!done()) {
        // Sent messages and boxes must be served here, since their senders are blocked and done()
        // may depend on them. Posted messages block nobody and stay queued for Settle.
        if (ServeOne(false)) continue;
        std::unique_lock<std::mutex> lock(m_mutex);
        // Wakes on WakeWaiter, on a new request or after 200 microseconds; the loop then asks
        // done() again, so a missed signal costs only a short delay.
        m_changed.wait_for(lock, std::chrono::microseconds(200));
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "VirtualHost::WaitUntil: still waiting after " << kSettleLimit.count() << " s";
            return;
        }
    }
}

void VirtualHost::WakeWaiter()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_changed.notify_all();
}

// ------------------------------------------------------------- private

void VirtualHost::RequireTestThread(const char* what) const
{
    if (!OnTestThread()) ADD_FAILURE() << "VirtualHost::" << what << " called from another thread";
}

// Looks up a control and fails the test for an unknown id. The failure does not stop the test, so
// callers must handle the null pointer.
VirtualHost::ControlState* VirtualHost::Find(int id, const char* what)
{
    auto it = m_controls.find(id);
    if (it != m_controls.end()) return it->second.get();
    ++m_unknownCalls;
    ADD_FAILURE() << "VirtualHost::" << what << " on control " << id << ", which template 102 does not have";
    return nullptr;
}

const VirtualHost::ControlState* VirtualHost::Find(int id, const char* what) const
{
    // Shares the other overload, so const queries also count their unknown ids.
    return const_cast<VirtualHost*>(this)->Find(id, what);
}

void VirtualHost::SetFlag(int id, bool ControlState::*flag, bool value, const char* what)
{
    RequireTestThread(what);
    if (ControlState* c = Find(id, what)) c->*flag = value;
}

bool VirtualHost::Flag(int id, bool ControlState::*flag, const char* what) const
{
    RequireTestThread(what);
    const ControlState* c = Find(id, what);
    return c != nullptr && c->*flag;
}

// On the test thread at once; from another thread through the queue, waiting
// until the test thread has served it.
void VirtualHost::ShowBoxFromAnyThread(Box box)
{
    if (OnTestThread()) {
        ShowBox(std::move(box));
        return;
    }
    auto request = std::make_shared<Request>();
    request->isBox = true;
    request->box = std::move(box);
    Marshal(std::move(request));
}

void VirtualHost::ShowBox(Box box)
{
    box.at = Now();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_boxes.push_back(box);
    }
    if (!m_boxActions.empty()) {
        std::function<void()> action = std::move(m_boxActions.front());
        // Removed before the call, so a second box opened during the action takes the next entry.
        m_boxActions.pop_front();
        action(); // the "modal loop": it may advance time, deliveries go on
    }
}

// Queues a request from another thread and sleeps until the test thread has answered it. It must
// not be called on the test thread, which would then wait for itself.
intptr_t VirtualHost::Marshal(std::shared_ptr<Request> request)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Tested under the same lock that guards the push, so no request can enter the queue after
    // ReleasePending has emptied it and leave its sender waiting.
    if (!m_accepting) {
        // No window any more: a box still counts as shown, a message goes nowhere.
        if (request->isBox) {
            request->box.at = Now();
            request->box.fromOtherThread = true;
            m_boxes.push_back(request->box);
        }
        return 0;
    }
    m_pending.push_back(request);
    m_changed.notify_all();
    // The condition variable is shared by all waiters, so each sender checks its own done flag
    // after a wake-up.
    m_changed.wait(lock, [&] { return request->done; });
    return request->result;
}

// Serves the oldest request and returns false if there is none. With posted false it passes over
// posted messages and leaves them in their order.
bool VirtualHost::ServeOne(bool posted)
{
    std::shared_ptr<Request> request;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = std::find_if(m_pending.begin(), m_pending.end(),
                               [posted](const std::shared_ptr<Request>& r) { return posted || !r->posted; });
        if (it == m_pending.end()) return false;
        request = *it;
        // Taken off the queue and run without the lock, so the handler may settle again and other
        // threads may queue more meanwhile.
        m_pending.erase(it);
    }
    intptr_t result = 0;
    // A counter rather than a flag, because a box action can settle and so serve another request
    // inside this one.
    ++m_serving;
    if (request->isBox) {
        Box box = request->box;
        box.fromOtherThread = true;
        ShowBox(std::move(box));
    } else if (!request->batch.empty()) {
        // One hand-over: every message of it before anything else runs.
        for (const SentMessage& m : request->batch)
            if (m_dialog != nullptr) m_dialog->OnSentMessage(m, request->lParam);
    } else if (m_dialog != nullptr) {
        result = m_dialog->OnMessage(request->message, request->wParam, request->lParam);
    }
    --m_serving;
    // If the handler closed the dialog, ReleasePending could not see this request any more, so it
    // is this step that frees its sender.
    std::lock_guard<std::mutex> lock(m_mutex);
    request->result = result;
    request->done = true;
    m_changed.notify_all();
    return true;
}

// Closes the queue and answers what is still in it with result 0. Boxes are recorded as shown, but
// their actions do not run. Close and the destructor both call it; a second call finds the queue
// empty.
void VirtualHost::ReleasePending()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_accepting = false;
    for (const std::shared_ptr<Request>& request : m_pending) {
        if (request->isBox) {
            request->box.at = Now();
            request->box.fromOtherThread = true;
            m_boxes.push_back(request->box);
        }
        request->result = 0;
        request->done = true;
    }
    m_pending.clear();
    m_changed.notify_all();
}

// ---- Context menus, the file-name prompt and the wall clock ----

const std::vector<MenuCommand>& VirtualHost::ContextMenu(int id) const
{
    static const std::vector<MenuCommand> none;
    auto it = m_menus.find(id);
    return it == m_menus.end() ? none : it->second;
}

// Chooses a menu entry as a user would and returns false for a closed dialog, an unknown entry or
// a disabled one.
bool VirtualHost::ChooseMenu(int id, int commandId)
{
    RequireTestThread("ChooseMenu");
    auto it = m_menus.find(id);
    if (m_dialog == nullptr || it == m_menus.end()) return false;
    for (MenuCommand& c : it->second) {
        if (c.id != commandId) continue;
        if (!c.enabled) return false;
        // The check mark flips before OnCommand. The loop must end after that call, because the
        // handler may replace this menu through SetContextMenu.
        if (c.checkable) c.checked = !c.checked;
        m_dialog->OnCommand(commandId);
        return true;
    }
    return false;
}

void VirtualHost::SetContextMenu(int id, const std::vector<MenuCommand>& commands)
{
    RequireTestThread("SetContextMenu");
    m_menus[id] = commands;
}

// Answers from the queue prepared by the test, in order. The caption and folder are logged even if
// no answer is left, in which case nullopt is returned.
std::optional<std::string> VirtualHost::AskSaveFileName(const SaveFilePrompt& prompt)
{
    RequireTestThread("AskSaveFileName");
    m_filePrompts.push_back(Cp936ToUtf8(prompt.caption.bytes()));
    m_fileFolders.push_back(prompt.folder);
    if (m_fileAnswers.empty()) return std::nullopt;
    std::optional<std::string> answer = std::move(m_fileAnswers.front());
    m_fileAnswers.pop_front();
    return answer;
}

int64_t VirtualHost::WallClockAtStart()
{
    // Local time, so the texts the dialog shows read the same in every zone.
    std::tm start{};
    // tm counts years from 1900 and months from 0.
    start.tm_year = 2026 - 1900;
    start.tm_mon = 11;
    start.tm_mday = 25;
    start.tm_hour = 2;
    start.tm_min = 40;
    // -1 leaves it to mktime to find out whether daylight saving time applies.
    start.tm_isdst = -1;
    // mktime gives seconds; the result is in milliseconds.
    return static_cast<int64_t>(std::mktime(&start)) * 1000;
}
