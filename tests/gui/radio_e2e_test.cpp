// The radio end to end: the real program on the Qt host, offscreen, talking
// through a real pseudo-terminal to k360sim linked as COM1, on the real clock.
// The test clicks and types on the dialog's widgets as a user does and checks
// the widgets, the log at the top of the receive view and the simulator's
// wire trace. Each session has a data folder of its own, so the user's ports
// and saved texts are never touched.
#include "program_session.h"

#include "app/resource.h"
#include "platform/encoding.h"
#include "sim_process.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Generous bounds on the real clock; the procedures take about 2.8 s (scan
// to 19200 and link check), 3.3 s (scan to 38400), 2.1 s (read), 5.1 s (program).
constexpr int kLinkMs = 15000;
constexpr int kReadMs = 8000;
constexpr int kProgramMs = 12000;
constexpr int kSwitchMs = 5000;

// A message box would stop the session until someone reads it: note its
// text and press OK, so the waits end and the test fails with the text.
class BoxWatch
{
  public:
    BoxWatch()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            m_texts += "message box: \"" + box->text().toStdString() + "\"\n";
            box->accept();
        });
        m_timer.start(50);
    }
    const std::string& Texts() const { return m_texts; }

  private:
    QTimer m_timer;
    std::string m_texts;
};

// The bytes of the trace's lines of one direction as one hex text, so a
// frame is found even if the line delivered it in two chunks.
std::string TraceStream(const std::string& trace, const char* direction)
{
    std::string stream;
    std::istringstream lines(trace);
    const std::string tag = std::string(" ") + direction + " ";
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("t+", 0) != 0) continue;
        const size_t at = line.find(tag);
        if (at == std::string::npos) continue;
        stream += line.substr(at + tag.size()) + " ";
    }
    return stream;
}

int Occurrences(const std::string& text, const std::string& needle)
{
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

class RadioEndToEnd : public ProgramSession
{
  protected:
    static void SetUpTestSuite()
    {
        // Before the application object exists: the platform is chosen once.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    // Starts k360sim as COM1 of this session's ports folder.
    void StartSim(const std::vector<std::string>& options)
    {
        ASSERT_FALSE(home.Path().empty());
        std::vector<std::string> args{"--link", "1"};
        args.insert(args.end(), options.begin(), options.end());
        sim = std::make_unique<SimProcess>(args, home.Path());
        ASSERT_TRUE(sim->Running()) << sim->Error();
    }

    // The program with a watch on message boxes while `body` runs.
    void RunProgram(const std::function<void()>& body)
    {
        ProgramSession::RunProgram([&] {
            BoxWatch watch;
            m_boxes = &watch;
            body();
            m_boxes = nullptr;
        });
    }

    void Pick(int comboId, const char* entry)
    {
        auto* combo = Widget<QComboBox>(comboId);
        ASSERT_NE(combo, nullptr);
        const int index = combo->findText(QString::fromUtf8(entry));
        ASSERT_GE(index, 0) << entry << " is not in control " << comboId;
        combo->setCurrentIndex(index);
    }
    // Select all, delete, type: as a user replaces a box's text.
    void Type(int id, const char* text)
    {
        QWidget* box = host->Control(id);
        ASSERT_NE(box, nullptr) << id;
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, QString::fromUtf8(text));
    }
    std::string TextOf(int id) { return Cp936ToUtf8(host->GetWindowText(id).bytes()); }
    std::string View() { return TextOf(IDC_RX_VIEW); }
    bool Enabled(int id) { return host->Control(id)->isEnabled(); }
    bool Visible(int id) { return host->Control(id)->isVisible(); }

    // Lets the program run until `done` holds; false at the time limit or
    // as soon as a message box has come up.
    bool Within(int limitMs, const std::function<bool()>& done)
    {
        // Sleeps between looks, so the monitor thread and the simulator get
        // the processor.
        QElapsedTimer clock;
        clock.start();
        while (Boxes().empty() && !done()) {
            if (clock.elapsed() > limitMs) return false;
            QTest::qWait(10);
        }
        return Boxes().empty();
    }
    bool ViewStartsWith(const std::string& top, int limitMs)
    {
        return Within(limitMs, [&] { return View().rfind(top, 0) == 0; });
    }
    std::string Boxes() const { return m_boxes ? m_boxes->Texts() : std::string(); }
    // What a failed wait reports: any box, the view, the wire.
    std::string State()
    {
        return Boxes() + "receive view:\n" + View() + "\nwire trace:\n" + (sim ? sim->Trace() : "");
    }

    void OpenCom1()
    {
        Pick(IDC_PORT, "COM1");
        Click(IDC_OPEN_CLOSE);
    }
    void ExpectLinkUpControls()
    {
        for (int id : {IDC_READ, IDC_SET, IDC_SWITCH_RADIO_BAUD, IDC_SWITCH_CHANNEL, IDC_SWITCH_AIR_BAUD,
                       IDC_START_TEST})
            EXPECT_TRUE(Enabled(id) && Visible(id)) << "control " << id;
        EXPECT_FALSE(Visible(IDC_STOP_TEST));
        EXPECT_EQ(TextOf(IDC_OPEN_CLOSE), "关闭串口");
    }
    // The log keeps every line: auto clear would empty it past 20 lines.
    void KeepWholeLog()
    {
        if (Widget<QAbstractButton>(IDC_AUTO_CLEAR)->isChecked()) Click(IDC_AUTO_CLEAR);
        ASSERT_FALSE(Widget<QAbstractButton>(IDC_AUTO_CLEAR)->isChecked());
    }

    std::unique_ptr<SimProcess> sim;

  private:
    BoxWatch* m_boxes = nullptr;
};

// The radio listens at 19200 with settings of its own; the session reads
// them and then programs eight other frequencies.
TEST_F(RadioEndToEnd, LinkAt19200ThenReadFillsTheDialogAndProgrammingChangesTheRadio)
{
    StartSim({"--baud", "19200",    "--channel", "5",         "--air-baud", "19200",   "--freq", "1=451.125",
              "--freq", "2=452.25", "--freq",    "3=454.375", "--freq",     "4=456.5", "--freq", "5=458.625",
              "--freq", "6=461.75", "--freq",    "7=465.875", "--freq",     "8=469"});
    ASSERT_FALSE(HasFatalFailure());

    RunProgram([&] {
        ASSERT_NO_FATAL_FAILURE(KeepWholeLog());
        // Open: 9600 gets no answer, 19200 does, then the link check.
        ASSERT_NO_FATAL_FAILURE(OpenCom1());
        ASSERT_TRUE(Within(kLinkMs, [&] { return View().find("电台") != std::string::npos; })) << State();
        EXPECT_EQ(View(), "电台连通\r\n波特率为：19200\r\n") << State();
        EXPECT_EQ(TextOf(IDC_BAUD), "19200");
        ExpectLinkUpControls();

        // Read: the selectors and the eight boxes take the radio's values.
        const std::string afterLink = View();
        ASSERT_NO_FATAL_FAILURE(Click(IDC_READ));
        const std::string readLog = "空中波特率为19200\r\n"
                                    "1通道频率：451.1250\r\n2通道频率：452.2500\r\n"
                                    "3通道频率：454.3750\r\n4通道频率：456.5000\r\n"
                                    "5通道频率：458.6250\r\n6通道频率：461.7500\r\n"
                                    "7通道频率：465.8750\r\n8通道频率：469.0000\r\n"
                                    "当前通道：5通道\r\n电台连通\r\n";
        ASSERT_TRUE(ViewStartsWith(readLog + afterLink, kReadMs)) << State();
        EXPECT_EQ(TextOf(IDC_CHANNEL), "5通道");
        EXPECT_EQ(TextOf(IDC_AIR_BAUD), "19200");
        const char* const read[8] = {"451.1250", "452.2500", "454.3750", "456.5000",
                                     "458.6250", "461.7500", "465.8750", "469.0000"};
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(TextOf(IDC_FREQ1 + k), read[k]) << "channel " << k + 1;

        // Program: values off the 25 kHz grid go out snapped down; the
        // read-back then shows what the radio now holds.
        const char* const typed[8] = {"463.13", "450",     "452.5",  "455.1374",
                                      "457.81", "460.999", "466.61", "470"};
        for (int k = 0; k < 8; ++k)
            ASSERT_NO_FATAL_FAILURE(Type(IDC_FREQ1 + k, typed[k]));
        const std::string beforeProgram = View();
        const int framesBefore = Occurrences(TraceStream(sim->Trace(), "RX"), "55 AA 07 20 04 ");
        ASSERT_NO_FATAL_FAILURE(Click(IDC_SET));
        EXPECT_FALSE(Enabled(IDC_SET)) << "the set button stays disabled while programming";
        for (int k = 0; k < 8; ++k) // still as typed until the radio's answer comes
            EXPECT_EQ(TextOf(IDC_FREQ1 + k), typed[k]);
        std::string programLog = "空中波特率为19200\r\n"
                                 "1通道频率：463.1250\r\n2通道频率：450.0000\r\n"
                                 "3通道频率：452.5000\r\n4通道频率：455.1250\r\n"
                                 "5通道频率：457.8000\r\n6通道频率：460.9750\r\n"
                                 "7通道频率：466.6000\r\n8通道频率：470.0000\r\n"
                                 "\r\n\r\n\r\n8通道频率设置成功\r\n";
        for (int k = 7; k >= 1; --k)
            programLog += std::to_string(k) + "通道频率设置成功\r\n";
        ASSERT_TRUE(ViewStartsWith(programLog + beforeProgram, kProgramMs)) << State();
        const char* const snapped[8] = {"463.1250", "450.0000", "452.5000", "455.1250",
                                        "457.8000", "460.9750", "466.6000", "470.0000"};
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(TextOf(IDC_FREQ1 + k), snapped[k]) << "channel " << k + 1;
        EXPECT_TRUE(Enabled(IDC_SET));

        // The radio got eight frames, the first and the last exactly so, and
        // answered the read-back with the new fields.
        const std::string rx = TraceStream(sim->Trace(), "RX");
        EXPECT_EQ(Occurrences(rx, "55 AA 07 20 04 ") - framesBefore, 8);
        EXPECT_NE(rx.find("55 AA 07 20 04 01 41 A6 1A 01 2D"), std::string::npos) << rx;
        EXPECT_NE(rx.find("55 AA 07 20 04 08 64 08 40 00 DF"), std::string::npos) << rx;
        const std::string tx = TraceStream(sim->Trace(), "TX");
        const size_t readBack = tx.rfind("55 AB 1B 21 01 ");
        ASSERT_NE(readBack, std::string::npos) << tx;
        EXPECT_EQ(tx.substr(readBack + 15, 9), "41 A6 1A ") << "channel 1 as the radio reports it";

        // The texts as typed are what the frequency file keeps.
        std::ifstream file(home.Path() + "/k360/frequency.txt", std::ios::binary);
        const std::string saved{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        EXPECT_EQ(saved, "463.13\r\n450\r\n452.5\r\n455.1374\r\n457.81\r\n460.999\r\n466.61\r\n470\r\n");

        host->SaveScreenshot(BuildDir() + "/radio_e2e.png");
    });
}

// The radio starts at 9600; switched to 38400, it is read there at once, and
// found there after the port has been closed and opened again.
TEST_F(RadioEndToEnd, RadioBaudSwitchThenReadThenCloseAndOpenFindTheNewRate)
{
    StartSim({"--baud", "9600"});
    ASSERT_FALSE(HasFatalFailure());

    RunProgram([&] {
        ASSERT_NO_FATAL_FAILURE(KeepWholeLog());
        ASSERT_NO_FATAL_FAILURE(OpenCom1());
        ASSERT_TRUE(Within(kLinkMs, [&] { return View().find("电台") != std::string::npos; })) << State();
        EXPECT_EQ(View(), "电台连通\r\n波特率为：9600\r\n") << State();
        EXPECT_EQ(TextOf(IDC_BAUD), "9600");

        ASSERT_NO_FATAL_FAILURE(Pick(IDC_RADIO_BAUD, "38400"));
        ASSERT_NO_FATAL_FAILURE(Click(IDC_SWITCH_RADIO_BAUD));
        ASSERT_TRUE(ViewStartsWith("波特率切换成功，切换为38400\r\n电台连通\r\n", kSwitchMs)) << State();
        EXPECT_EQ(TextOf(IDC_BAUD), "38400");
        EXPECT_NE(TraceStream(sim->Trace(), "RX").find("55 AA 03 28 05 00 30"), std::string::npos);

        // The port followed the radio to 38400: a read succeeds with no
        // reopen by the user. While it runs, the buttons that start another
        // procedure are disabled, and a click on one does nothing.
        const std::string afterSwitch = View();
        ASSERT_NO_FATAL_FAILURE(Click(IDC_READ));
        for (int id : {IDC_READ, IDC_SET, IDC_SWITCH_RADIO_BAUD, IDC_SWITCH_CHANNEL, IDC_SWITCH_AIR_BAUD,
                       IDC_START_TEST})
            EXPECT_FALSE(Enabled(id)) << "control " << id;
        QTest::mouseClick(host->Control(IDC_START_TEST), Qt::LeftButton);
        host->SaveScreenshot(BuildDir() + "/radio_e2e_read_running.png");
        const std::string readLog = "空中波特率为9600\r\n"
                                    "1通道频率：463.1250\r\n2通道频率：464.1250\r\n"
                                    "3通道频率：465.1250\r\n4通道频率：466.1250\r\n"
                                    "5通道频率：463.6250\r\n6通道频率：464.6250\r\n"
                                    "7通道频率：465.6250\r\n8通道频率：466.6250\r\n"
                                    "当前通道：1通道\r\n电台连通\r\n";
        ASSERT_TRUE(ViewStartsWith(readLog + afterSwitch, kReadMs)) << State();
        ExpectLinkUpControls();
        EXPECT_EQ(TraceStream(sim->Trace(), "RX").find("55 AA 04 20 08"), std::string::npos)
            << "no test started";

        // Close; pick 9600 for the port as a user might; open: the scan
        // passes 9600 and 19200 and finds the radio at 38400.
        ASSERT_NO_FATAL_FAILURE(Click(IDC_OPEN_CLOSE));
        EXPECT_EQ(TextOf(IDC_OPEN_CLOSE), "打开串口");
        EXPECT_FALSE(Enabled(IDC_READ));
        ASSERT_NO_FATAL_FAILURE(Pick(IDC_BAUD, "9600"));
        const std::string beforeOpen = View();
        ASSERT_NO_FATAL_FAILURE(Click(IDC_OPEN_CLOSE));
        ASSERT_TRUE(ViewStartsWith("电台连通\r\n波特率为：38400\r\n" + beforeOpen, kLinkMs)) << State();
        EXPECT_EQ(TextOf(IDC_BAUD), "38400");
        ExpectLinkUpControls();
    });
}

} // namespace
