// The soak run: the program (application object, dialog, Qt view, offscreen)
// with COM1 linked to a pseudo-terminal whose other end echoes every byte.
// Once the link establishment has given up on the echo (it is no radio), the
// send box is sent in hex every 30 ms for the given minutes; then the line is
// left to drain and every byte the device got is looked for in the view.
//
//     k360soak MINUTES      (fractional minutes for a quick check)
//
// Ends with: soak: minutes=M sent_bytes=S echoed_bytes=E shown_bytes=V lost=L
// rss_start_mb=A rss_end_mb=B, where S is what reached the device, E what it
// sent back, V the hex bytes in the view, and L counts every byte missing,
// extra or different between what the dialog counted as sent, S, E and V.
#include "app/config_app.h"
#include "app/resource.h"
#include "echo_peer.h"
#include "measure.h"
#include "qt/qt_host.h"
#include "platform/hex_codec.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace
{

constexpr const char* kFrame = "55 AA 03 24 00 00 27";
constexpr int kLinkGivesUpMs = 60000;
// The line is drained once nothing has changed for this long (the frame
// timer ends the last frame after 50 ms of quiet).
constexpr int kQuietMs = 1000;

// Keeps the event loop running (timers, deliveries, painting) for ms.
void RunFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool RunUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) return false;
        RunFor(20);
    }
    return true;
}

void Click(QtHost& host, int id)
{
    QTest::mouseClick(host.Control(id), Qt::LeftButton);
}

bool SetChecked(QtHost& host, int id, bool checked)
{
    if (host.GetCheck(id) != (checked ? 1 : 0)) Click(host, id);
    return host.GetCheck(id) == (checked ? 1 : 0);
}

// The hex bytes of the view ("XX " each, line breaks between frames).
std::vector<uint8_t> ShownBytes(const Text& view)
{
    std::vector<uint8_t> bytes;
    const std::string& s = view.bytes();
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        const int hi = HexDigitValue(s[i]);
        const int lo = HexDigitValue(s[i + 1]);
        if (hi == 16 || lo == 16) continue;
        bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
        ++i;
    }
    return bytes;
}

struct Result {
    bool ok = false;
    uint64_t sent = 0, echoed = 0, shown = 0, lost = 0;
    double rssStart = 0, rssEnd = 0;
};

// Everything inside the dialog's own loop, once it is shown.
void Soak(QtHost& host, EchoPeer& peer, double minutes, Result& r)
{
    auto* port = qobject_cast<QComboBox*>(host.Control(IDC_PORT));
    const int com1 = port ? port->findText("COM1") : -1;
    if (com1 < 0) {
        std::fprintf(stderr, "soak: COM1 is not offered\n");
        return;
    }
    port->setCurrentIndex(com1);
    Click(host, IDC_OPEN_CLOSE);
    // The echo is no radio: the link gives up and leaves a plain terminal.
    if (!RunUntil([&] { return host.IsWindowEnabled(IDC_AUTO_SEND); }, kLinkGivesUpMs)) {
        std::fprintf(stderr, "soak: the link establishment did not end\n");
        return;
    }
    RunFor(kQuietMs);
    // Hex both ways, and every byte kept in the view so that it can be counted.
    if (!SetChecked(host, IDC_TEXT_DISPLAY, false) || !SetChecked(host, IDC_TEXT_SEND, false) ||
        !SetChecked(host, IDC_AUTO_CLEAR, false)) {
        std::fprintf(stderr, "soak: the check boxes cannot be set\n");
        return;
    }
    host.SetWindowText(IDC_SEND_BOX, Text(kFrame));
    host.SetWindowText(IDC_PERIOD, Text("30"));
    Click(host, IDC_CLEAR_RX);
    Click(host, IDC_CLEAR_COUNTERS);
    peer.Reset();

    r.rssStart = ResidentMb();
    Click(host, IDC_AUTO_SEND);
    RunFor(static_cast<int>(minutes * 60000.0));
    Click(host, IDC_AUTO_SEND);

    uint64_t last = ~0ULL;
    int view = -1;
    QElapsedTimer quiet;
    quiet.start();
    RunUntil(
        [&] {
            const int length = host.GetWindowText(IDC_RX_VIEW).GetLength();
            if (peer.Echoed() != last || length != view) {
                last = peer.Echoed();
                view = length;
                quiet.restart();
            }
            return quiet.elapsed() >= kQuietMs;
        },
        kLinkGivesUpMs);
    r.rssEnd = ResidentMb();

    const std::vector<uint8_t> got = peer.ReceivedBytes();
    const std::vector<uint8_t> shown = ShownBytes(host.GetWindowText(IDC_RX_VIEW));
    r.sent = got.size();
    r.echoed = peer.Echoed();
    r.shown = shown.size();
    auto gap = [](uint64_t a, uint64_t b) { return a > b ? a - b : b - a; };
    uint64_t differ = 0;
    for (size_t i = 0; i < got.size() && i < shown.size(); ++i)
        if (got[i] != shown[i]) ++differ;
    // What the dialog counted as sent (7 bytes a frame) against what the device got.
    const auto counted = static_cast<uint64_t>(AtoI(host.GetWindowText(IDC_TX_BYTES)));
    r.lost = gap(counted, r.sent) + gap(r.sent, r.echoed) + gap(r.echoed, r.shown) + differ;
    std::printf("soak: detail tx_frames=%s tx_counter=%llu rx_counter=%s differing_bytes=%llu\n",
                host.GetWindowText(IDC_TX_FRAMES).c_str(), static_cast<unsigned long long>(counted),
                host.GetWindowText(IDC_RX_BYTES).c_str(), static_cast<unsigned long long>(differ));
    r.ok = true;
}

} // namespace

int main(int argc, char** argv)
{
    const double minutes = argc > 1 ? std::strtod(argv[1], nullptr) : 10.0;
    if (!(minutes > 0)) {
        std::fprintf(stderr, "usage: k360soak MINUTES\n");
        return 2;
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // A data folder of its own, so the user's ports and saved texts are untouched.
    std::string home = (std::filesystem::temp_directory_path() / "k360-soak-XXXXXX").string();
    if (mkdtemp(home.data()) == nullptr) return 1;
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    EchoPeer peer;
    std::error_code ec;
    std::filesystem::create_directories(home + "/k360/ports", ec);
    // The peer's own name for its line dies with the soak run.
    if (peer.Ok()) std::filesystem::create_symlink(peer.DevicePath(), home + "/k360/ports/COM1", ec);
    if (!peer.Ok() || ec) {
        std::fprintf(stderr, "soak: no pseudo-terminal\n");
        return 1;
    }

    Result r;
    {
        QtHost host(argc, argv);
        host.SetShownHook([&](QtHost& h) {
            Soak(h, peer, minutes, r);
            h.CloseWindow();
        });
        CConfigApp app(host);
        app.InitInstance();
    }
    std::filesystem::remove_all(home, ec);
    if (!r.ok) return 1;
    std::printf(
        "soak: minutes=%g sent_bytes=%llu echoed_bytes=%llu shown_bytes=%llu lost=%llu rss_start_mb=%.1f "
        "rss_end_mb=%.1f\n",
        minutes, static_cast<unsigned long long>(r.sent), static_cast<unsigned long long>(r.echoed),
        static_cast<unsigned long long>(r.shown), static_cast<unsigned long long>(r.lost), r.rssStart,
        r.rssEnd);
    return r.lost == 0 ? 0 : 1;
}
