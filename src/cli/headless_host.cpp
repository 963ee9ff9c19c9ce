/*
 * Stands in for the dialog's window: it keeps the state of each control in a map, built from the
 * dialog template, and passes clicks, timers and messages to the DialogProcedure given to Start.
 * Messages from other threads cross to the loop thread through EventLoop, sent ones with the
 * sender waiting, posted ones through m_posted. With a frame sink set, received bytes are also
 * collected with their times and handed out as pieces when the dialog appends to the receive view.
 * Stop ends the dialog's timers, and later messages are dropped.
 */
#include "cli/headless_host.h"

#include <chrono>
#include <thread>

#include "app/dialog_template.h"
#include "app/resource.h"
#include "platform/encoding.h"

#include <algorithm>

namespace
{

constexpr unsigned kFrameTimer = 1;
constexpr unsigned kFirstProcedureTimer = 2;
constexpr unsigned kReceivedByte = WM_USER + 7;

// 1 + line breaks; "\r\n", a lone "\r" and a lone "\n" are one break each.
int CountLines(const Text& text)
{
    const std::string& s = text.bytes();
    int lines = 1;
    for (size_t i = 0; i < s.size(); ++i) {
        // The '\r' of a "\r\n" is passed over and its '\n' counted, so "a\r\nb" has 2 lines.
        if (s[i] == '\n' || (s[i] == '\r' && (i + 1 >= s.size() || s[i + 1] != '\n'))) ++lines;
    }
    return lines;
}

// The lines of `before` followed by `after`, from those of each: a CR that
// ends one and an LF that starts the other are one break, not two.
int JoinedLines(int before, const Text& first, const Text& second, int after)
{
    const std::string& a = first.bytes();
    const std::string& b = second.bytes();
    const bool oneBreak = !a.empty() && a.back() == '\r' && !b.empty() && b.front() == '\n';
    // The last line of one and the first of the other become one, hence the -1. "a\r" and "\nb"
    // have 2 lines each and join to 2 + 2 - 1 - 1 = 2.
    return before + after - 1 - (oneBreak ? 1 : 0);
}

} // namespace

HeadlessHost::HeadlessHost(EventLoop& loop) : m_loop(loop)
{
    for (const ControlTemplate& t : ConfigDialogTemplate().controls) {
        // Controls with id 0 cannot be told apart by id, so they get no entry.
        if (t.id == 0) continue;
        Control c;
        c.list = t.kind == ControlKind::DropDownList;
        c.text = Ui(t.caption);
        c.lines = CountLines(c.text);
        c.visible = t.visible;
        for (std::string_view item : t.items)
            c.items.push_back(Ui(item));
        m_controls[t.id] = std::move(c);
    }
}

HeadlessHost::~HeadlessHost()
{
    m_loop.KillTimers(this);
}

void HeadlessHost::Start(DialogProcedure& dialog)
{
    // Set first, so that OnInitDialog can already receive messages that it causes.
    m_dialog = &dialog;
    dialog.OnInitDialog();
}

void HeadlessHost::Stop()
{
    m_dialog = nullptr;
    m_loop.KillTimers(this);
}

void HeadlessHost::Click(int id)
{
    if (m_dialog) m_dialog->OnCommand(id);
}

bool HeadlessHost::ProcedureRunning() const
{
    return ProcedureStep() != 0;
}

// The lowest armed timer from kFirstProcedureTimer on; kFrameTimer lies below that and does not
// count as a procedure.
unsigned HeadlessHost::ProcedureStep() const
{
    for (unsigned id = kFirstProcedureTimer; id <= kLastTimer; ++id)
        if (m_loop.TimerArmed(this, id)) return id;
    return 0;
}

std::vector<HeadlessHost::Box> HeadlessHost::Boxes() const
{
    std::lock_guard<std::mutex> guard(m_boxLock);
    // A copy made under the lock, as RecordBox may add boxes from another thread.
    return m_boxes;
}

// ---- WindowHost ----

void HeadlessHost::SetDialogBkColor(Rgb, Rgb) {}

int HeadlessHost::RunModal(DialogProcedure& dialog)
{
    Start(dialog);
    // Returns only after Stop has cleared m_dialog.
    m_loop.RunUntil([this] { return m_dialog == nullptr; });
    return 2; // closed as a cancel
}

void HeadlessHost::SetIcon(int, bool) {}

HeadlessHost::Control* HeadlessHost::Find(int id)
{
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : &it->second;
}

const HeadlessHost::Control* HeadlessHost::Find(int id) const
{
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : &it->second;
}

Text HeadlessHost::GetWindowText(int id) const
{
    const Control* c = Find(id);
    if (!c) return {};
    // A list shows its selected item, and its text field is not used. The index needs no check:
    // SetCurSel stores only indices within items, and ResetContent drops the selection along with
    // them.
    if (c->list) return c->selection >= 0 ? c->items[static_cast<size_t>(c->selection)] : Text();
    return c->text;
}

void HeadlessHost::SetWindowText(int id, const Text& text)
{
    if (Control* c = Find(id)) {
        c->text = text;
        c->lines = CountLines(text);
    }
}

void HeadlessHost::EnableWindow(int id, bool enable)
{
    if (Control* c = Find(id)) c->enabled = enable;
}

bool HeadlessHost::IsWindowEnabled(int id) const
{
    const Control* c = Find(id);
    return c && c->enabled;
}

void HeadlessHost::ShowWindow(int id, bool show)
{
    if (Control* c = Find(id)) c->visible = show;
}

bool HeadlessHost::IsWindowVisible(int id) const
{
    const Control* c = Find(id);
    return c && c->visible;
}

int HeadlessHost::AddString(int id, const Text& item)
{
    Control* c = Find(id);
    if (!c) return -1;
    c->items.push_back(item);
    return static_cast<int>(c->items.size()) - 1;
}

void HeadlessHost::ResetContent(int id)
{
    Control* c = Find(id);
    if (!c) return;
    c->items.clear();
    c->selection = -1;
}

int HeadlessHost::GetCount(int id) const
{
    const Control* c = Find(id);
    return c ? static_cast<int>(c->items.size()) : 0;
}

Text HeadlessHost::GetLBText(int id, int index) const
{
    const Control* c = Find(id);
    if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return {};
    return c->items[static_cast<size_t>(index)];
}

int HeadlessHost::GetCurSel(int id) const
{
    const Control* c = Find(id);
    return c ? c->selection : -1;
}

void HeadlessHost::SetCurSel(int id, int index)
{
    Control* c = Find(id);
    if (!c) return;
    // An index out of range clears the selection instead of keeping the old one.
    c->selection = index >= 0 && index < static_cast<int>(c->items.size()) ? index : -1;
}

void HeadlessHost::SetItemTip(int, int, const Text&) {}

int HeadlessHost::GetCheck(int id) const
{
    const Control* c = Find(id);
    return c ? c->check : 0;
}

void HeadlessHost::SetCheck(int id, int check)
{
    if (Control* c = Find(id)) c->check = check != 0 ? 1 : 0;
}

void HeadlessHost::InsertAtStart(int id, const Text& text)
{
    Control* c = Find(id);
    if (!c) return;
    // Must come before the text is changed, as JoinedLines looks at where the old and new text
    // meet. Only the new text is counted, not the whole view again.
    c->lines = JoinedLines(CountLines(text), text, c->text, c->lines);
    c->text = text + c->text;
    if (id == IDC_RX_VIEW) m_log.push_back(text);
}

void HeadlessHost::AppendAtEnd(int id, const Text& text)
{
    Control* c = Find(id);
    if (!c) return;
    // Counted before the append for the same reason as in InsertAtStart.
    c->lines = JoinedLines(c->lines, c->text, text, CountLines(text));
    c->text += text;
    // The frame timer's case ends the frame; the show timer's shows a piece of it.
    if (id == IDC_RX_VIEW) EmitPiece(m_firing == kFrameTimer, m_firing != kFrameTimer);
}

// Hands out all that has been collected, even a lone first byte of a character, without ending the
// frame; the next piece is marked as going on from this one.
void HeadlessHost::TakeRunningPiece()
{
    EmitPiece(false, false);
}

void HeadlessHost::EmitPiece(bool ends, bool holdLeadByte)
{
    // With nothing to hand out, the end of a frame still has to clear the mark, or the next frame
    // would look like a continuation.
    if (!m_frameSink || m_pieceBytes.empty()) {
        if (ends) m_frameGoesOn = false;
        return;
    }
    // A character's first byte waits for its second, as in the view.
    size_t count = m_pieceBytes.size();
    if (holdLeadByte) {
        size_t i = 0;
        // Steps over whole characters, two bytes after a lead byte, and stops at a lead byte that
        // is last. For 41 B0 it stops at 1, so B0 stays for the next piece; for B0 A1 it reaches 2
        // and both go out.
        while (i < count && !(IsCp936LeadByte(static_cast<unsigned char>(m_pieceBytes[i])) && i + 1 == count))
            i += IsCp936LeadByte(static_cast<unsigned char>(m_pieceBytes[i])) ? 2 : 1;
        count = std::min(i, count);
    }
    if (count == 0) return;
    Piece piece{m_pieceBytes.substr(0, count), m_pieceTimes.front(), m_pieceTimes[count - 1], m_frameGoesOn, ends};
    // Bytes and times are erased in step: m_pieceTimes[i] is the arrival of m_pieceBytes[i].
    m_pieceBytes.erase(0, count);
    m_pieceTimes.erase(m_pieceTimes.begin(), m_pieceTimes.begin() + static_cast<long>(count));
    // Set before the sink is called, so the state is already complete if the sink leads back here.
    m_frameGoesOn = !ends;
    m_frameSink(piece);
}

int HeadlessHost::GetLineCount(int id) const
{
    const Control* c = Find(id);
    return c ? c->lines : 1;
}

void HeadlessHost::SetTimer(unsigned id, unsigned ms)
{
    // A period of 0 would be due again at the same Now() and keep RunDue from returning, so short
    // ones are raised to kMinimumTimerMs.
    m_loop.SetTimer(this, id, std::max(ms, kMinimumTimerMs), [this, id] {
        if (!m_dialog) return;
        // AppendAtEnd reads m_firing to tell whether a frame ends. The earlier value is put back,
        // so a timer run within another's case does not change the outer one's id.
        const unsigned outer = m_firing;
        m_firing = id;
        m_dialog->OnTimer(id);
        m_firing = outer;
        // A frame that ended without reaching the view (a radio's reply) leaves nothing behind.
        if (id == kFrameTimer) {
            m_pieceBytes.clear();
            m_pieceTimes.clear();
            m_frameGoesOn = false;
        }
    });
}

void HeadlessHost::KillTimer(unsigned id)
{
    m_loop.KillTimer(this, id);
}

void HeadlessHost::RecordBox(Box box)
{
    std::lock_guard<std::mutex> guard(m_boxLock);
    m_boxes.push_back(std::move(box));
}

void HeadlessHost::MessageBox(const Text& text)
{
    RecordBox(Box{text, Text(), false});
}

void HeadlessHost::ErrorBox(const Text& text, const Text& caption)
{
    RecordBox(Box{text, caption, true});
}

intptr_t HeadlessHost::Deliver(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    // No arrival time came with the message, so it gets the present one.
    return Deliver(SentMessage{message, wParam, MonotonicNow()}, lParam);
}

// A received byte is timed by its arrival, as the line stamped it.
intptr_t HeadlessHost::Deliver(const SentMessage& m, intptr_t lParam)
{
    if (!m_dialog) return 0;
    if (m.message == kReceivedByte && m_frameSink) {
        // Collected before the dialog sees the byte, so that an append made while handling it
        // finds the byte here.
        m_pieceBytes += static_cast<char>(m.wParam);
        m_pieceTimes.push_back(LoopMs(m.arrival));
    }
    return m_dialog->OnSentMessage(m, lParam);
}

intptr_t HeadlessHost::SendMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    // Blocks the sending thread until the dialog has handled the message, and runs directly on the
    // loop thread.
    return m_loop.Call([=, this] { return Deliver(message, wParam, lParam); });
}

void HeadlessHost::SendMessages(const SentMessage* messages, size_t count, intptr_t lParam)
{
    // Call returns only after the loop has run this, so the caller's array outlives its use. The
    // whole batch takes one trip to the loop thread.
    m_loop.Call([=, this] {
        for (size_t i = 0; i < count; ++i)
            Deliver(messages[i], lParam);
        return intptr_t{0};
    });
}

// The loop's clock is milliseconds of the monotonic clock (or of a test's).
MonotonicTime HeadlessHost::MonotonicNow() const
{
    return MonotonicTime(std::chrono::milliseconds(m_loop.Now()));
}

int64_t HeadlessHost::LoopMs(MonotonicTime t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

void HeadlessHost::SetTimerAt(unsigned id, MonotonicTime due)
{
    // Rounded up so the timer does not fire early: 2.3 ms left become 3. A time already past gives
    // 0. The timer repeats with this period until it is killed, like any other.
    const int64_t left = std::chrono::ceil<std::chrono::milliseconds>(due - MonotonicNow()).count();
    SetTimer(id, static_cast<unsigned>(std::clamp<int64_t>(left, 0, 0x7FFFFFFF)));
}

void HeadlessHost::PostMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    {
        std::lock_guard<std::mutex> lock(m_postedLock);
        m_posted.push_back({message, wParam, lParam});
    }
    // Outside the block, so m_postedLock is not held while the loop's own lock is taken.
    PostServe();
}

void HeadlessHost::PostServe()
{
    // The post may run after the host is gone; the weak pointer then no longer locks and this is
    // not touched.
    m_loop.Post([this, alive = std::weak_ptr<bool>(m_alive)] {
        if (alive.lock()) ServePosted();
    });
}

void HeadlessHost::ServePosted()
{
    if (m_waiting > 0) return; // the wait's end looks again
    std::vector<Posted> posted;
    {
        std::lock_guard<std::mutex> lock(m_postedLock);
        // Taken out in one go, so Deliver runs without the lock and may post again. The first
        // serve takes all that is waiting; those queued by the other posts then find nothing.
        posted.swap(m_posted);
    }
    for (const Posted& p : posted)
        Deliver(p.message, p.wParam, p.lParam);
}

void HeadlessHost::WaitUntil(const std::function<bool()>& done)
{
    // Serves the monitor thread's calls meanwhile; its boxes close at once.
    ++m_waiting;
    while (!done()) {
        // Serves sent calls but fires no timers, and messages posted meanwhile stay in m_posted.
        m_loop.ServePending();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Waits can be nested; only the end of the outermost one asks for the posted messages held
    // back.
    if (--m_waiting == 0) PostServe();
}
