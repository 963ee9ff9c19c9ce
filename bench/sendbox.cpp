// Start-up with a big send box: the real program, offscreen, on a data folder
// whose digitalserial.txt holds one line of 1 MB without a space (a paste of
// hex without spaces, say). The time runs from the start until the window
// has been shown and its first paint is done; the same with a 1 MB text of
// short lines for comparison. Then a keystroke in the middle of that text:
// from the key until the box has painted it.
//
// The last line is the summary:
//   sendbox: start_s_1mb_line=A start_s_1mb_lines=B keystroke_ms_1mb_line=C keystroke_ms_1mb_lines=D
#include "app/config_app.h"
#include "data_folder.h"
#include "measure.h"
#include "qt/qt_host.h"

#include "app/resource.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

constexpr size_t kBytes = 1000000;
constexpr int kKeystrokes = 20;

struct Figures {
    double startSeconds = 0;
    double keystrokeMs = 0;
};

// Keys typed in the middle of the send box's text, each one painted before the next.
double KeystrokeMs(QtHost& host)
{
    auto* box = qobject_cast<QPlainTextEdit*>(host.Control(IDC_SEND_BOX));
    if (!box) return 0;
    box->setFocus();
    QTextCursor middle(box->document());
    middle.setPosition(box->document()->characterCount() / 2);
    box->setTextCursor(middle);
    QCoreApplication::processEvents();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kKeystrokes; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("A"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("A"));
        QCoreApplication::sendEvent(box, &press);
        QCoreApplication::sendEvent(box, &release);
        QCoreApplication::processEvents(); // the paint
    }
    return Seconds(start, std::chrono::steady_clock::now()) * 1000 / kKeystrokes;
}

Figures Run(int argc, char** argv, const std::string& sendBox)
{
    const PrivateDataFolder folder;
    const std::string data = folder.Path() + "/k360";
    std::filesystem::create_directories(data);
    std::ofstream(data + "/digitalserial.txt", std::ios::binary) << sendBox;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    Figures figures;
    QtHost host(argc, argv);
    host.SetShownHook([&](QtHost& h) {
        QCoreApplication::processEvents(); // the first paint
        figures.startSeconds = Seconds(start, std::chrono::steady_clock::now());
        std::printf("  (cpu %.2f s)\n", CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart);
        figures.keystrokeMs = KeystrokeMs(h);
        h.CloseWindow();
    });
    CConfigApp app(host);
    app.InitInstance();
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string line(kBytes, 'A');
    for (size_t i = 0; i < kBytes; ++i)
        line[i] = "0123456789ABCDEF"[i % 16];
    std::string lines;
    while (lines.size() < kBytes)
        lines += "55 AA 03 24 00 00 27 0123456789\r\n";
    const Figures oneLine = Run(argc, argv, line + "\r\n");
    std::printf("one 1 MB line in the send box: start %.2f s, keystroke %.1f ms\n", oneLine.startSeconds,
                oneLine.keystrokeMs);
    const Figures manyLines = Run(argc, argv, lines);
    std::printf("1 MB of short lines in the send box: start %.2f s, keystroke %.1f ms\n", manyLines.startSeconds,
                manyLines.keystrokeMs);
    std::printf("sendbox: start_s_1mb_line=%.2f start_s_1mb_lines=%.2f keystroke_ms_1mb_line=%.1f "
                "keystroke_ms_1mb_lines=%.1f\n",
                oneLine.startSeconds, manyLines.startSeconds, oneLine.keystrokeMs, manyLines.keystrokeMs);
    return 0;
}
