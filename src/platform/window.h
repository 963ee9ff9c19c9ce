// The window host: what the dialog logic needs of a window system, and no more.
//
// Two hosts implement it: the Qt host (src/qt/) with real widgets, and the
// virtual-clock host of the tests (tests/support/) with controls as data.
// Controls are addressed by their numeric ID from dialog template 102.
#pragma once

#include "platform/monotonic_time.h"
#include "platform/text.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Window messages the dialog handles or receives.
constexpr unsigned WM_KEYDOWN = 0x0100;
constexpr unsigned WM_USER = 0x0400;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_ESCAPE = 0x1B;

// A message as the host hands it to PreTranslateMessage.
struct WindowMessage {
    unsigned message = 0; // WM_KEYDOWN for a key press
    uintptr_t wParam = 0; // the virtual key code for WM_KEYDOWN
    intptr_t lParam = 0;
    int control = 0; // ID of the control with the focus, 0 for the dialog
    bool ctrl = false; // WM_KEYDOWN: the Ctrl key is held
};

// One message of a batch sent from another thread (lParam is the batch's).
// A received byte carries the time the read that got it returned, and
// whether it was already waiting when the reader came back from a spell of
// not reading the line (waiting for the GUI thread): then nobody saw a pause
// before it, and its stamp says only when it was read.
struct SentMessage {
    unsigned message = 0;
    uintptr_t wParam = 0;
    MonotonicTime arrival{};
    bool keptWaiting = false;
};

// What a host calls on the dialog it runs. All calls come on the GUI thread.
class DialogProcedure
{
  public:
    virtual ~DialogProcedure() = default;
    virtual int OnInitDialog() = 0;
    virtual int PreTranslateMessage(const WindowMessage& message) = 0;
    virtual void OnCommand(int controlId) = 0; // button-clicked notification
    // The user is opening the list of drop-down controlId; it shows the items
    // it has once this returns.
    virtual void OnDropDown(int /*controlId*/) {}
    virtual void OnTimer(unsigned timerId) = 0;
    // A message sent with SendMessage (from the monitor thread: WM_USER+n).
    virtual intptr_t OnMessage(unsigned message, uintptr_t wParam, intptr_t lParam) = 0;
    // A message of a batch, with the time what it carries arrived.
    virtual intptr_t OnSentMessage(const SentMessage& m, intptr_t lParam)
    {
        return OnMessage(m.message, m.wParam, lParam);
    }
    virtual void OnDestroy() = 0;
};

// One entry a control's context menu adds to the platform's own: choosing
// it runs OnCommand(id), as a click on a control of that id would. An entry
// of id 0 is a separator.
struct MenuCommand {
    int id = 0;
    Text text; // CP936; after a tab, the key that runs it, shown beside it
    bool checkable = false;
    bool checked = false;
    bool enabled = true;
};

// What the "关于" window shows: texts in CP936, paths as the file system
// takes them; a guide not found is an empty path.
struct AboutInfo {
    Text caption;
    Text heading; // the program, its version and what it is
    Text dataFolderLabel;
    std::string dataFolder;
    Text openDataFolder; // the button that opens it
    Text guideLabel;
    std::string guide;
    Text openGuide;
    Text noGuide; // in the guide's place when there is none
};

// What the link test window starts with: radio A is the dialog's port, B is
// chosen in the window from the other ports (or typed as a device path).
struct LinkTestStart {
    std::string portA;                   // "COMn", UTF-8
    std::vector<std::string> otherPorts; // the port list's other names
};

struct Rgb {
    int r, g, b;
};

class WindowHost
{
  public:
    virtual ~WindowHost() = default;

    // The application: colours of every dialog and message box.
    virtual void SetDialogBkColor(Rgb background, Rgb text) = 0;
    // Builds the dialog's controls from template 102, calls OnInitDialog, runs
    // until the window is closed, calls OnDestroy and returns.
    virtual int RunModal(DialogProcedure& dialog) = 0;
    // The window's big or small icon (resource ID).
    virtual void SetIcon(int iconId, bool big) = 0;

    // Any control.
    virtual Text GetWindowText(int id) const = 0;
    virtual void SetWindowText(int id, const Text& text) = 0;
    virtual void EnableWindow(int id, bool enable) = 0;
    virtual bool IsWindowEnabled(int id) const = 0;
    virtual void ShowWindow(int id, bool show) = 0;
    virtual bool IsWindowVisible(int id) const = 0;

    // Drop-down lists: index 0-based, -1 for no selection.
    virtual int AddString(int id, const Text& item) = 0; // returns the new index
    virtual void ResetContent(int id) = 0;               // no items, no selection
    virtual int GetCount(int id) const = 0;
    virtual Text GetLBText(int id, int index) const = 0;
    virtual int GetCurSel(int id) const = 0;
    virtual void SetCurSel(int id, int index) = 0; // -1 clears the selection
    virtual void SetItemTip(int id, int index, const Text& tip) = 0;

    // Check boxes: 1 checked, 0 unchecked.
    virtual int GetCheck(int id) const = 0;
    virtual void SetCheck(int id, int check) = 0;

    // The receive view (rich edit): insert at the very start / append at the
    // end without an undo record; its number of lines (1 when empty).
    virtual void InsertAtStart(int id, const Text& text) = 0;
    virtual void AppendAtEnd(int id, const Text& text) = 0;
    virtual int GetLineCount(int id) const = 0;

    // Entries added to control id's context menu (below the platform's own),
    // replacing those set before; the dialog sets them again when their state
    // changes.
    virtual void SetContextMenu(int /*id*/, const std::vector<MenuCommand>& /*commands*/) {}
    // Asks the user for the name of a file to write: what the prompt offers.
    struct SaveFilePrompt {
        Text caption;
        Text suggested;     // a file name, CP936
        std::string folder; // where the prompt starts (empty: the working folder)
        Text filters;       // "文本文件 (*.txt);;所有文件 (*)"
    };
    // The path as the file system takes it, or no value when the user cancelled.
    virtual std::optional<std::string> AskSaveFileName(const SaveFilePrompt& /*prompt*/) { return std::nullopt; }
    // The receive view's search bar (opened with its field focused), and its
    // text `steps` sizes larger (smaller below 0) than the dialog's.
    virtual void ShowFindBar(int /*id*/) {}
    virtual void SetZoom(int /*id*/, int /*steps*/) {}
    // The folder the running program lies in, as the file system takes it.
    virtual std::string ProgramFolder() const { return {}; }
    // Shows the "关于" window until the user closes it.
    virtual void ShowAbout(const AboutInfo& /*about*/) {}
    // Shows the link test window until the user closes it; false when this
    // host has none (the test is then k360ctl's).
    virtual bool ShowLinkTest(const LinkTestStart& /*start*/) { return false; }
    // Opens a file or folder as the desktop does (its own viewer, the file
    // manager); false when that could not be started.
    virtual bool OpenDocument(const std::string& /*path*/) { return false; }
    // The time of day as the user's clock has it, in ms since the epoch; only
    // ever shown, never used to time anything.
    virtual int64_t WallClockMs() const
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }

    // Timers of the dialog: arming an armed id restarts its period.
    virtual void SetTimer(unsigned id, unsigned ms) = 0;
    virtual void KillTimer(unsigned id) = 0;
    // The clock of the arrival stamps: the monotonic clock, or the virtual one
    // of the tests.
    virtual MonotonicTime MonotonicNow() const { return MonotonicClockNow(); }
    // Arms timer id as SetTimer does with the time left until `due` on that
    // clock (the shortest period when it has passed), so a deadline set from
    // a byte's arrival does not move when the byte is handled late. A timer
    // never fires ahead of a delivery handed over before its due time: hosts
    // serve those first.
    virtual void SetTimerAt(unsigned id, MonotonicTime due)
    {
        using namespace std::chrono;
        const int64_t left = ceil<milliseconds>(due - MonotonicNow()).count();
        SetTimer(id, static_cast<unsigned>(std::clamp<int64_t>(left, 0, 0x7FFFFFFF)));
    }

    // Modal boxes with one OK button. Callable from any thread: the caller
    // waits until the user has closed the box; timers and deliveries go on.
    // A box asked for by another thread never holds up the GUI thread: it
    // is up while the GUI thread goes on, and its closing releases the caller.
    virtual void MessageBox(const Text& text) = 0;                    // application caption
    virtual void ErrorBox(const Text& text, const Text& caption) = 0; // error icon
    // Closes, as their OK buttons would, the boxes other threads asked for
    // that are still up, releasing those threads.
    virtual void CloseOtherThreadsBoxes() {}

    // Synchronous delivery from another thread (the monitor thread): runs
    // OnMessage on the GUI thread and returns its result when it has run.
    virtual intptr_t SendMessage(unsigned message, uintptr_t wParam, intptr_t lParam) = 0;
    // The same for a batch in one hand-over: OnMessage runs for each message,
    // in order, with no other handler in between; returns when the last has run.
    virtual void SendMessages(const SentMessage* messages, size_t count, intptr_t lParam) = 0;
    // The same in two steps, so the sender can get the next batch ready while
    // this one is handled: HandOverMessages may return before the batch is
    // handled, WaitHandled returns once the oldest batch this thread handed
    // over has been. Batches are handled in the order they were handed over;
    // each stays alive, unchanged, until waited for. Unless a host does
    // better, the hand-over itself waits.
    virtual void HandOverMessages(const SentMessage* messages, size_t count, intptr_t lParam)
    {
        SendMessages(messages, count, lParam);
    }
    virtual void WaitHandled() {}
    // Asynchronous delivery from any thread: OnMessage runs later on the GUI
    // thread, as a timer case does, never inside a wait for another thread.
    virtual void PostMessage(unsigned message, uintptr_t wParam, intptr_t lParam) = 0;

    // GUI thread: waits until done() holds while still serving what another
    // thread asks for (deliveries, boxes) and keeping the window alive, so a
    // box that thread waits for can be closed. Timer cases, clicks and posted
    // messages wait until the wait is over. The other thread calls
    // WakeWaiter() once it has changed what done() reads.
    virtual void WaitUntil(const std::function<bool()>& done) = 0;
    virtual void WakeWaiter() = 0;
};
