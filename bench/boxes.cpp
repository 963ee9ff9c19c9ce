// Memory over many "此串口不可用" boxes and many open/close cycles: the real
// program on the Qt host, offscreen, with COM1 linked to a pseudo-terminal of
// its own. While the benchmark holds the device's lock, each click on 打开串口
// is refused with the box (此串口正被其他程序使用…), which Enter closes as a
// user would; with the lock given up, each cycle opens COM1 (the radio model
// answers until the link is up) and closes it again; with the device gone,
// each click is refused with the plain box. Resident memory is read after a
// warm-up and at the end of each run: what stays per box and per cycle.
// The view keeps the lines each link logs, a few hundred bytes per cycle.
//
// The last line is the summary:
//   boxes: rss_kb_per_box_held=A rss_kb_per_box_gone=B rss_kb_per_open_close=C boxes=N cycles=M
#include "app/config_app.h"
#include "app/resource.h"
#include "dialog_session.h"
#include "measure.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace
{

constexpr int kBoxes = 500;
constexpr int kCycles = 20;

void Fail(const char* what)
{
    bench::Fail("boxes", what);
}

double ResidentKb()
{
    return ResidentMb() * 1024;
}

// Resident memory that stays per run of `step`, after a warm-up of a tenth.
double KbPer(int count, const std::function<void()>& step)
{
    for (int i = 0; i < count / 10 + 1; ++i)
        step();
    const double before = ResidentKb();
    for (int i = 0; i < count; ++i)
        step();
    return (ResidentKb() - before) / count;
}

// A refused open: the box comes up under the click and Enter closes it.
void RefusedOpen(QtHost& host, const int& boxesSeen, const char* expected)
{
    const int before = boxesSeen;
    bench::Click("boxes", host, IDC_OPEN_CLOSE);
    if (boxesSeen != before + 1) Fail(expected);
}

void OpenAndClose(QtHost& host, Pty& pty)
{
    bench::OpenWithLink("boxes", host, pty);
    bench::Click("boxes", host, IDC_OPEN_CLOSE);
    if (host.IsWindowEnabled(IDC_READ)) Fail("the port did not close");
}

} // namespace

int main(int argc, char** argv)
{
    Pty pty;
    const bench::ProgramFolder folder("boxes", pty);
    // The lock the program takes on the device, held by another descriptor.
    const int locker = open(pty.Name().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (locker < 0 || flock(locker, LOCK_EX | LOCK_NB) != 0) Fail("the device cannot be locked");

    QtHost host(argc, argv);
    int boxesSeen = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        if (!box->text().startsWith(QStringLiteral("此串口不可用"))) Fail("another box came up");
        QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : box;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(focused, &press);
        QApplication::sendEvent(focused, &release);
        if (box->isVisible()) Fail("Enter did not close the box");
        ++boxesSeen;
    });
    closer.start(1);

    double held = 0, gone = 0, cycle = 0;
    host.SetShownHook([&](QtHost& h) {
        held = KbPer(kBoxes, [&] { RefusedOpen(h, boxesSeen, "an open of a locked device was not refused"); });
        std::printf("a box for a device another program holds: %.2f KB kept per box\n", held);
        flock(locker, LOCK_UN);
        cycle = KbPer(kCycles, [&] { OpenAndClose(h, pty); });
        std::printf("open and close with the link up: %.2f KB kept per cycle\n", cycle);
        pty.HangUp();
        gone = KbPer(kBoxes, [&] { RefusedOpen(h, boxesSeen, "an open of a device gone was not refused"); });
        std::printf("a box for a device gone: %.2f KB kept per box\n", gone);
        h.CloseWindow();
    });
    CConfigApp app(host);
    app.InitInstance();
    close(locker);

    std::printf("boxes: rss_kb_per_box_held=%.2f rss_kb_per_box_gone=%.2f rss_kb_per_open_close=%.2f boxes=%d "
                "cycles=%d\n",
                held, gone, cycle, kBoxes, kCycles);
    return 0;
}
