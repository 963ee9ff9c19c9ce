// Opening, configuring, reopening and closing the port on a pseudo-terminal.
#include "port_fixture.h"

#include "platform/posix/errno_text.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

namespace
{

// Opens, configures, loses and closes the port on a pseudo-terminal, replacing system calls where
// a failure must be forced. OpenLine copies the call table, so a replacement has to be in place
// before the open. Deliveries from the monitor thread block until the test thread serves the host,
// which is why most waits go through ServeUntil. The leak test compares the number of entries
// under /proc/self before and after its cycles; names starting with a dot are not counted, and a
// folder that cannot be opened counts as 0.
int EntriesIn(const char* folder)
{
    int n = 0;
    if (DIR* d = opendir(folder)) {
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

TEST_F(PortOnPty, OpenPortRightAfterRequestCloseWaitsForTheThreadAndReopensAtTheNewRate)
{
    OpenAndStart(9600);
    EXPECT_EQ(pty->Speed(), B9600);
    // The old thread is blocked delivering: the wait must keep serving it.
    pty->Send(Bytes("abc"));
    ASSERT_TRUE(WaitForPendingDelivery());
    port->RequestClose();
    ASSERT_EQ(Open(19200), 1);
    // Open has waited for the old thread to end and starts no new one; that takes a separate
    // StartMonitor.
    EXPECT_FALSE(port->MonitorRunning());
    EXPECT_TRUE(port->HasPort());
    // The close was requested while the first byte was still being delivered, and the rest of the
    // text arrives all the same.
    EXPECT_EQ(host.ReceivedBytes(), Bytes("abc"));
    EXPECT_EQ(pty->Speed(), B19200);
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(PortOnPty, OpenPortTwiceWithoutAThreadClosesTheFirstHandle)
{
    // The device is held exclusively: the second open only succeeds because
    // the first handle was closed before it.
    ASSERT_EQ(Open(), 1);
    ASSERT_EQ(Open(38400), 1);
    EXPECT_EQ(pty->Speed(), B38400);
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(PortOnPty, APortWithoutADeviceGivesZeroAndNoBoxThenAnExistingOneOpens)
{
    // The fixture's opener returns null for every number but 3, which stands for a missing device.
    EXPECT_EQ(port->OpenPort(&host, 4, 9600, 'N', 8, 1, kDialogMask, 2048), 0);
    EXPECT_FALSE(port->HasPort());
    EXPECT_EQ(Open(), 1);
    EXPECT_TRUE(host.boxes.empty());

    CComPort unknown; // the default opener: no device behind COM250
    EXPECT_EQ(unknown.OpenPort(&host, 250, 9600, 'N', 8, 1, kDialogMask, 2048), 0);
    EXPECT_FALSE(unknown.HasPort());
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(PortOnPty, ABusyPortGivesZeroUntilItsHolderClosesIt)
{
    ASSERT_EQ(Open(), 1);
    CComPort second;
    second.SetLineOpener([this](int n) { return OpenLine(n); });
    EXPECT_EQ(second.OpenPort(&host, kPort, 9600, 'N', 8, 1, kDialogMask, 2048), 0);
    EXPECT_FALSE(second.HasPort());
    // No thread runs here, so RequestClose would only set the stop and leave the handle open;
    // destroying the port closes it.
    port.reset();
    EXPECT_EQ(second.OpenPort(&host, kPort, 9600, 'N', 8, 1, kDialogMask, 2048), 1);
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(PortOnPty, ClosingGivesUpTheExclusiveHoldSoAnotherUserCanReopen)
{
    // Root ignores TIOCEXCL, so read the flag itself: left set on a
    // pseudo-terminal, it would make every reopen by a normal user fail.
    ASSERT_EQ(Open(), 1);
    port.reset();
    const int fd = ::open(pty->Name().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    // Starts at a value the flag never has, so a call that left it untouched could not pass for a
    // cleared flag.
    int exclusive = -1;
    ASSERT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    ::close(fd);
}

// Fails the n-th call (counting from 1) of a kind with an error code.
struct FailNth {
    // The struct is copied into lambdas, and those are copied again with the call table. The
    // shared counter makes all copies count the same calls.
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    int nth;
    int error;
    // Equality lets exactly one call fail: with nth = 2 the first call is real, the second fails,
    // and the third is real again.
    bool Now() const { return ++*calls == nth; }
};

TEST(PortConfiguration, TheFirstFailingStepIsReportedOnceAndThePortStaysOpen)
{
    struct Case {
        const char* name;
        // Left empty where the parity or the mask in the row is enough to cause the failure.
        std::function<void(PosixSerialCalls&)> inject;
        char parity;
        uint32_t mask;
        const char* operation;
        std::string systemText;
    };
    // The open itself makes the first tcgetattr call, setting the time-outs the second and reading
    // the state the third, so nth picks the step that fails.
    auto failTcgetattr = [](int nth) {
        return [nth](PosixSerialCalls& c) {
            FailNth f{.nth = nth, .error = EPERM};
            auto real = c.tcgetattr;
            c.tcgetattr = [f, real](int fd, termios* t) {
                // The comma expression sets errno first and then returns -1, as a failing system
                // call does.
                if (f.Now()) return errno = f.error, -1;
                return real(fd, t);
            };
        };
    };
    auto failTcsetattr = [](PosixSerialCalls& c) {
        FailNth f{.nth = 2, .error = EPERM}; // the first is the raw mode at open
        auto real = c.tcsetattr;
        c.tcsetattr = [f, real](int fd, int a, const termios* t) {
            if (f.Now()) return errno = f.error, -1;
            return real(fd, a, t);
        };
    };
    const std::string eperm = ErrnoText(EPERM), einval = ErrnoText(EINVAL);
    const Case cases[] = {
        {"time-outs", failTcgetattr(2), 'N', kDialogMask, "SetCommTimeouts()", eperm},
        {"event mask", nullptr, 'N', 0x80000000u, "SetCommMask()", einval},
        {"reading the state", failTcgetattr(3), 'N', kDialogMask, "GetCommState()", eperm},
        {"settings text", nullptr, 'X', kDialogMask, "BuildCommDCB()", einval},
        {"writing the state", failTcsetattr, 'N', kDialogMask, "SetCommState()", eperm},
        // A pseudo-terminal keeps no parity: the read-back differs.
        {"read-back differs", nullptr, 'E', kDialogMask, "SetCommState()", einval},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own host, terminal and port, so the box count starts at zero and no
        // setting carries over.
        RecordingHost host;
        Pty pty;
        ASSERT_TRUE(pty.Ok());
        PosixSerialCalls calls = SystemSerialCalls();
        // Must come before OpenPort, because the opener passes the table on when OpenPort runs it.
        if (c.inject) c.inject(calls);
        CComPort port;
        port.SetLineOpener([&](int) { return OpenPosixSerialLine(pty.Name(), calls); });
        // The opener ignores the number, so 5 reaches the same terminal; it differs from kPort to
        // show that the report names the port asked for.
        EXPECT_EQ(port.OpenPort(&host, 5, 9600, c.parity, 8, 1, c.mask, 2048), 1);
        EXPECT_TRUE(port.HasPort());
        ASSERT_EQ(host.boxes.size(), 1u);
        EXPECT_EQ(host.boxes[0].text, ErrorReport(c.operation, c.systemText, 5));
        EXPECT_EQ(host.boxes[0].caption, "Application Error");
        EXPECT_TRUE(host.boxes[0].error);
    }
}

// Reads the CPU clock of that one thread, in which time spent blocked does not count. Seconds and
// nanoseconds are joined into milliseconds: 1 s and 500000 ns give 1000.5. The result is -1 if the
// thread has no such clock.
double ThreadCpuMs(std::thread& thread)
{
    clockid_t clock;
    if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0) return -1;
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

TEST_F(PortOnPty, ADeviceThatDisappearsIsReportedOnceAndCostsNoCpu)
{
    OpenAndStart();
    pty->HangUp();
    ASSERT_TRUE(host.ServeUntil([&] { return !host.boxes.empty(); }));
    EXPECT_EQ(host.boxes[0].text, ErrorReport("WaitCommEvent()", ErrnoText(EIO)));
    EXPECT_EQ(host.boxes[0].caption, "Application Error");

    double before = ThreadCpuMs(port->m_pMonitor);
    // Ten rounds of 200 ms make about two seconds; a thread spinning on the dead device would use
    // far more than the 50 ms allowed below.
    for (int i = 0; i < 10; ++i) {
        port->WriteText("ping"); // the link search keeps sending
        host.ServeFor(200);
    }
    double used = ThreadCpuMs(port->m_pMonitor) - before;
    EXPECT_LT(used, 50.0);
    EXPECT_EQ(host.boxes.size(), 1u);

    port->RequestClose();
    // The thread outlives the loss of the device and ends only on the close request, which also
    // gives up the handle.
    ASSERT_TRUE(ServeUntilMonitorEnds());
    EXPECT_FALSE(port->HasPort());
}

TEST_F(PortOnPty, ADeviceGoneWhileConfiguringIsToldOnceAndTheOwnerHearsOfItFromTheThread)
{
    // The device goes between the open and the configuration.
    std::atomic<int> tcgetattrs{0};
    auto real = calls.tcgetattr;
    calls.tcgetattr = [&tcgetattrs, real](int fd, termios* t) {
        // The first call belongs to the open and succeeds. From the second on all of them fail,
        // unlike with FailNth, because a device that is gone does not come back.
        if (++tcgetattrs >= 2) return errno = EIO, -1;
        return real(fd, t);
    };
    // The box's loop serves what is posted, as a modal loop does.
    host.onBox = [this](const RecordingHost::Box&) { host.ServeFor(20); };
    ASSERT_EQ(Open(), 1);
    host.onBox = nullptr;
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, ErrorReport("SetCommTimeouts()", ErrnoText(EIO)));
    EXPECT_EQ(host.CountOf(WM_DEVICE_GONE), 0) << "no handler may run inside OpenPort";
    ASSERT_EQ(port->StartMonitor(), 1);
    ASSERT_TRUE(host.ServeUntil([&] { return host.CountOf(WM_DEVICE_GONE) == 1; }));
    // Serves a little longer, so that a second message or box would have time to show up.
    host.ServeFor(100);
    EXPECT_EQ(host.CountOf(WM_DEVICE_GONE), 1);
    EXPECT_EQ(host.boxes.size(), 1u);
    EXPECT_TRUE(port->DeviceGone());
    // The replaced call refers to a local counter, so the port and its thread must end before this
    // function returns; TearDown would be too late.
    port.reset();
}

TEST_F(PortOnPty, ClosingWithOutputPendingReturnsAtOnce)
{
    std::atomic<bool> deviceFull{false};
    auto realWrite = calls.write;
    calls.write = [&, realWrite](int fd, const void* buf, size_t count) {
        ssize_t n = realWrite(fd, buf, count);
        // EAGAIN means the terminal takes no more, so from here on output is certain to be
        // pending. The test must not close before that.
        if (n < 0 && errno == EAGAIN) deviceFull = true;
        return n;
    };
    std::vector<std::string> order;
    std::mutex orderLock;
    auto log = [&](const char* what) {
        // The monitor thread and the test thread may both get here.
        std::lock_guard<std::mutex> g(orderLock);
        order.push_back(what);
    };
    auto realFlush = calls.tcflush;
    calls.tcflush = [&, realFlush](int fd, int q) {
        log("flush");
        return realFlush(fd, q);
    };
    auto realClose = calls.close;
    calls.close = [&, realClose](int fd) {
        log("close");
        return realClose(fd);
    };

    OpenAndStart();
    std::vector<uint8_t> lots(200000, 0x5A); // the peer reads none of it
    port->WriteBytes(lots.data(), static_cast<int>(lots.size()));
    for (int i = 0; i < 5000 && !deviceFull; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(deviceFull);

    auto start = std::chrono::steady_clock::now();
    // Nobody reads the other side, so waiting for the output to drain would never end; it has to
    // be thrown away.
    port.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(host.boxes.empty());
    ASSERT_GE(order.size(), 2u);
    // Starting and writing flush as well, so only the last two entries are compared: a flush
    // directly before the close.
    EXPECT_EQ(order[order.size() - 2], "flush");
    EXPECT_EQ(order.back(), "close");
}

TEST_F(PortOnPty, AThousandOpenCloseCyclesLeakNoDescriptorOrThread)
{
    // One cycle first, so threads a runtime starts on first use (the
    // sanitizers' helpers) are there before counting.
    OpenAndStart();
    // A failed ASSERT inside OpenAndStart leaves only that helper; this check ends the test too.
    ASSERT_FALSE(HasFatalFailure());
    port.reset();
    // Counted with the port destroyed but the terminal still open. The same holds at the end, so
    // equal numbers mean nothing was left behind.
    int fds = EntriesIn("/proc/self/fd");
    int tasks = EntriesIn("/proc/self/task");
    port = std::make_unique<CComPort>();
    port->SetLineOpener([this](int n) { return OpenLine(n); });
    size_t hangUps = 0;
    for (int cycle = 0; cycle < 1000; ++cycle) {
        // The cycle before has only requested its close, so this open also waits for the old
        // thread to end.
        OpenAndStart(cycle % 2 ? 9600 : 38400);
        ASSERT_FALSE(HasFatalFailure());
        if (cycle % 50 == 0) {
            pty->Send({static_cast<uint8_t>(cycle)});
            ASSERT_TRUE(host.ServeUntil([&] { return host.CountOf(WM_USER + 8) > 0; }));
            // Without the clear, the next data cycle would find the old message and not wait for
            // its own byte.
            host.messages.clear();
        }
        // True for cycles 249, 499, 749 and 999, so four devices are lost in the run.
        if (cycle % 250 == 249) {
            pty->HangUp();
            ++hangUps;
            ASSERT_TRUE(host.ServeUntil([&] { return host.boxes.size() == hangUps; }));
            // The next open asks pty for its name and so gets the new terminal, while the port
            // still holds the old one until its thread closes it.
            pty = std::make_unique<Pty>();
        }
        port->RequestClose();
    }
    port.reset();
    EXPECT_EQ(host.boxes.size(), hangUps);
    EXPECT_EQ(EntriesIn("/proc/self/fd"), fds);
    EXPECT_EQ(EntriesIn("/proc/self/task"), tasks);
}

} // namespace

namespace
{

TEST_F(PortOnPty, ALineThatCannotBeWatchedShowsTheWaitSetUpBoxOnEveryPass)
{
    auto realPoll = calls.poll;
    // The device's descriptor is reported invalid whenever the thread waits on it.
    calls.poll = [&, realPoll](pollfd* fds, nfds_t n, int timeout) {
        bool watched = false;
        for (nfds_t i = 0; i < n; ++i)
            watched |= fds[i].fd == deviceFd && n == 3;
        // An invalid descriptor makes a real poll return at once, hence the zero time-out.
        int r = realPoll(fds, n, watched ? 0 : timeout);
        for (nfds_t i = 0; i < n; ++i)
            if (watched && fds[i].fd == deviceFd) {
                fds[i].revents = POLLNVAL;
                // The result must count the altered entry: 0 becomes 1, while a larger count from
                // the real call stays.
                r = std::max(r, 1);
            }
        return r;
    };
    OpenAndStart();
    ASSERT_TRUE(host.ServeUntil([&] { return !host.boxes.empty(); }));
    EXPECT_EQ(host.boxes[0].text, Ui("Error:配置WaitCommEvent有误,请重新打开").bytes());
    EXPECT_FALSE(host.boxes[0].error);
    // The thread does not spin on it: the next pass comes with the next request.
    host.ServeFor(100);
    EXPECT_EQ(host.boxes.size(), 1u);
    port->WriteText("x");
    // The write still goes through, as only the wait is disturbed; the pass after it raises the
    // second box.
    EXPECT_EQ(PeerReceive(1), Bytes("x"));
    ASSERT_TRUE(host.ServeUntil([&] { return host.boxes.size() == 2; }));
}

TEST_F(PortOnPty, ALongErrorReportIsShownWhole)
{
    ASSERT_EQ(Open(), 1);
    std::string operation(500, 'R');
    port->ReportError(operation.c_str());
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text.size(), ErrorReport(operation, LastLineError().text).size());
    // The port line follows the operation and the system text, so finding it shows that the end
    // was not cut off.
    EXPECT_NE(host.boxes[0].text.find("\nPort: 3\n"), std::string::npos);
}

} // namespace
