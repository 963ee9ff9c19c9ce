/*
 * Runs a link test between two serial ports from a dialog and plots latency and loss meanwhile.
 * Start checks the input on the GUI thread and hands copies to a worker thread, which opens both
 * ports and runs the test in Work. The worker touches no widget: it queues calls through Post,
 * which reach ShowProgress during the run and then either ShowRefusal or ShowResult. The two
 * threads share m_stopRequested and, under m_mutex, the m_test pointer. Both ending handlers join
 * the worker through Ended; closing or destroying the window stops and joins it first.
 */
#include "qt/link_test_window.h"

#include "cli/link_pair.h"
#include "linktest/link_counts.h"
#include "linktest/test_frame.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QSpinBox>
#include <QValueAxis>

#include <algorithm>

namespace
{

QString U(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

QSpinBox* NumberBox(int lowest, int highest, int value, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    // The range goes first: a new spin box ends at 99 and would cut a starting value of 100 down
    // to that.
    box->setRange(lowest, highest);
    box->setValue(value);
    return box;
}

// An axis can only be attached once both it and the series are in the chart. The series is added
// here; the constructor adds the axes before its first call.
QLineSeries* Series(QChart* chart, const QString& name, QValueAxis* x, QValueAxis* y)
{
    auto* series = new QLineSeries(chart);
    series->setName(name);
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
    return series;
}

// "A→B：已发 20  已收 19  缺失 1  时延 57 ms" while it runs.
QString LiveCounts(const std::string& direction, int64_t sent, int64_t received, int64_t missing, double latencyMs)
{
    return QStringLiteral("%1：已发 %2  已收 %3  缺失 %4  时延 %5 ms")
        .arg(U(direction))
        .arg(sent)
        .arg(received)
        .arg(missing)
        .arg(latencyMs, 0, 'f', 1);
}

QString FinalCounts(const std::string& direction, const linktest::DirectionSummary& s)
{
    return QStringLiteral("%1：已发 %2  已收 %3  丢失 %4  损坏 %5  重复 %6  乱序 %7  误包率 %8%  "
                          "时延 %9/%10/%11 ms")
        .arg(U(direction))
        .arg(s.sent)
        .arg(s.received)
        .arg(s.lost)
        .arg(s.corrupted)
        .arg(s.duplicated)
        .arg(s.outOfOrder)
        .arg(s.per * 100, 0, 'f', 2)
        .arg(s.latencyMsP50, 0, 'f', 1)
        .arg(s.latencyMsP95, 0, 'f', 1)
        .arg(s.latencyMsP99, 0, 'f', 1);
}

} // namespace

LinkTestWindow::LinkTestWindow(const LinkTestStart& start, QWidget* parent) : QDialog(parent), m_portA(start.portA)
{
    setWindowTitle(QStringLiteral("链路测试"));
    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("电台 A（主窗口的串口）："), this), row, 0);
    grid->addWidget(new QLabel(U(m_portA), this), row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("电台 B："), this), row, 0);
    m_portB = new QComboBox(this);
    m_portB->setEditable(true); // a device path may be typed
    m_portB->setObjectName("portB");
    for (const std::string& name : start.otherPorts)
        m_portB->addItem(U(name));
    grid->addWidget(m_portB, row++, 1);

    auto* options = new QHBoxLayout;
    m_count = NumberBox(1, 1000000, 100, this);
    m_size = NumberBox(linktest::kMinFrameBytes, linktest::kMaxFrameBytes, 32, this);
    m_interval = NumberBox(0, 3600000, 100, this);
    m_count->setObjectName("count");
    m_size->setObjectName("size");
    m_interval->setObjectName("interval");
    m_both = new QCheckBox(QStringLiteral("双向（B 也发给 A）"), this);
    m_both->setObjectName("both");
    for (auto [label, box] : {std::pair{"帧数：", m_count}, {"帧长（字节）：", m_size}, {"间隔（毫秒）：", m_interval}}) {
        options->addWidget(new QLabel(QString::fromUtf8(label), this));
        options->addWidget(box);
    }
    options->addWidget(m_both);
    options->addStretch();
    grid->addLayout(options, row++, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    m_start = new QPushButton(QStringLiteral("开始"), this);
    m_stop = new QPushButton(QStringLiteral("停止"), this);
    m_start->setObjectName("start");
    m_stop->setObjectName("stop");
    m_stop->setEnabled(false);
    // Push buttons in a dialog are auto-default, so without this Enter in a number box could start
    // or stop a test.
    for (QPushButton* b : {m_start, m_stop})
        b->setAutoDefault(false);
    connect(m_start, &QPushButton::clicked, this, &LinkTestWindow::Start);
    connect(m_stop, &QPushButton::clicked, this, &LinkTestWindow::Stop);
    buttons->addWidget(m_start);
    buttons->addWidget(m_stop);
    m_status = new QLabel(this);
    m_status->setObjectName("status");
    m_status->setWordWrap(true);
    buttons->addWidget(m_status, 1);
    grid->addLayout(buttons, row++, 0, 1, 2);

    m_countsAB = new QLabel(this);
    m_countsBA = new QLabel(this);
    m_countsAB->setObjectName("countsAB");
    m_countsBA->setObjectName("countsBA");
    grid->addWidget(m_countsAB, row++, 0, 1, 2);
    grid->addWidget(m_countsBA, row++, 0, 1, 2);

    auto* chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignBottom);
    m_time = new QValueAxis(chart);
    m_time->setTitleText(QStringLiteral("时间（秒）"));
    m_time->setRange(0, 10);
    m_latencyAxis = new QValueAxis(chart);
    m_latencyAxis->setTitleText(QStringLiteral("时延（毫秒）"));
    m_latencyAxis->setRange(0, 100);
    m_lossAxis = new QValueAxis(chart);
    m_lossAxis->setTitleText(QStringLiteral("丢包（%）"));
    m_lossAxis->setRange(0, 100);
    chart->addAxis(m_time, Qt::AlignBottom);
    chart->addAxis(m_latencyAxis, Qt::AlignLeft);
    chart->addAxis(m_lossAxis, Qt::AlignRight);
    m_latencyAB = Series(chart, QStringLiteral("A→B 时延"), m_time, m_latencyAxis);
    m_lossAB = Series(chart, QStringLiteral("A→B 丢包"), m_time, m_lossAxis);
    m_latencyBA = Series(chart, QStringLiteral("B→A 时延"), m_time, m_latencyAxis);
    m_lossBA = Series(chart, QStringLiteral("B→A 丢包"), m_time, m_lossAxis);
    // The view takes ownership of the chart, which was made without a parent.
    auto* view = new QChartView(chart, this);
    view->setObjectName("plot");
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(560, 260);
    grid->addWidget(view, row++, 0, 1, 2);

    auto* result = new QHBoxLayout;
    result->addWidget(new QLabel(QStringLiteral("结果："), this));
    m_result = new QLineEdit(this);
    m_result->setObjectName("result");
    m_result->setReadOnly(true);
    result->addWidget(m_result, 1);
    m_copy = new QPushButton(QStringLiteral("复制"), this);
    m_copy->setObjectName("copy");
    m_copy->setAutoDefault(false);
    m_copy->setEnabled(false);
    connect(m_copy, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(m_result->text()); });
    result->addWidget(m_copy);
    grid->addLayout(result, row++, 0, 1, 2);
}

// A std::thread destroyed while joinable ends the program, so the worker is stopped and joined
// before the members go.
LinkTestWindow::~LinkTestWindow()
{
    Stop();
    if (m_worker.joinable()) m_worker.join();
}

QString LinkTestWindow::ResultLine() const
{
    return m_result->text();
}

// Escape and the close box come here. The join blocks the GUI thread until the worker returns, but
// cannot deadlock, because the worker only queues calls and never waits for them. Its final call
// may still be queued at this point; Ended then finds nothing left to join.
void LinkTestWindow::reject()
{
    Stop();
    if (m_worker.joinable()) m_worker.join();
    QDialog::reject();
}

// Runs `fn` later on the window's own thread, in the order posted. Calls still queued when the
// window is destroyed are dropped, so a lambda may capture `this`, but anything local to the
// worker must be captured by value.
void LinkTestWindow::Post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void LinkTestWindow::ShowStatus(const QString& text)
{
    m_status->setText(text);
}

void LinkTestWindow::Start()
{
    if (Running()) return;
    const std::optional<PortSpec> a = ParsePortSpec(m_portA);
    const std::string typed = m_portB->currentText().trimmed().toStdString();
    const std::optional<PortSpec> b = ParsePortSpec(typed);
    // Each check returns before anything is cleared, so refused input leaves the previous run's
    // counts, plot and result in place.
    if (!a) return ShowStatus(QStringLiteral("电台 A 的串口 %1 不是 COMn 或串口设备的路径").arg(U(m_portA)));
    if (!b) return ShowStatus(QStringLiteral("请选择电台 B 的串口（COMn 或串口设备的路径）"));
    // The parsed names are compared, not the text as typed.
    if (b->name == a->name) return ShowStatus(QStringLiteral("电台 B 须是另一个串口"));
    linktest::LinkTestOptions options;
    options.count = m_count->value();
    options.size = m_size->value();
    options.intervalMs = m_interval->value();
    options.both = m_both->isChecked();
    if (const std::string why = linktest::CheckOptions(options); !why.empty()) return ShowStatus(U(why));

    // Kept for the whole run, since the check box can be changed while the test is going on.
    m_bothRunning = options.both;
    m_nameAB = a->name + "->" + b->name;
    m_nameBA = b->name + "->" + a->name;
    for (QLineSeries* s : {m_latencyAB, m_latencyBA, m_lossAB, m_lossBA})
        s->clear();
    // The time axis spans the sending at first, and grows when it takes longer.
    m_time->setRange(0, std::max(1.0, options.count * (options.intervalMs / 1000.0)));
    // Back to the starting scale; ShowProgress only ever widens it.
    m_latencyAxis->setRange(0, 100);
    m_latencyBA->setVisible(options.both);
    m_lossBA->setVisible(options.both);
    m_countsAB->clear();
    m_countsBA->clear();
    m_result->clear();
    m_copy->setEnabled(false);
    m_start->setEnabled(false);
    m_stop->setEnabled(true);
    ShowStatus(QStringLiteral("正在读取两台电台的设置…"));
    // Cleared before the thread starts: a stop left over from the last run would end this one at
    // once, and clearing it later could lose a new request.
    m_stopRequested.store(false);
    // The thread owns copies of both specs and the options, so the references Work takes stay
    // valid until it returns.
    m_worker = std::thread([this, a = *a, b = *b, options] { Work(a, b, options); });
}

void LinkTestWindow::Stop()
{
    // The flag is set before the lock is taken. If the worker has not published its test yet, it
    // sees the flag when it checks again after publishing; if it has, the test is stopped
    // directly. Either way the request is not lost.
    m_stopRequested.store(true);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_test) m_test->Stop();
}

// The worker thread: the same steps as k360ctl linktest.
void LinkTestWindow::Work(const PortSpec& a, const PortSpec& b, linktest::LinkTestOptions options)
{
    LinkPair pair = OpenLinkPair(a, b, 0, [this] { return m_stopRequested.load(); }, false);
    if (!pair.Ready()) {
        // A std::function must be copyable, so the pair travels in a shared pointer, which keeps
        // it alive until the queued call has run.
        auto shared = std::make_shared<LinkPair>(std::move(pair));
        Post([this, shared] { ShowRefusal(*shared); });
        return;
    }
    Post([this] { ShowStatus(QStringLiteral("正在测试…")); });
    linktest::LinkTest test(options, *pair.a, *pair.b);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_test = &test;
    }
    // Catches a stop that came while the ports were being opened, when m_test was still null and
    // Stop had nothing to call.
    if (m_stopRequested.load()) test.Stop();
    const bool ran = test.Run([this](const linktest::LinkProgress& p) { Post([this, p] { ShowProgress(p); }); });
    {
        // Withdrawn under the lock before `test` goes out of scope, so Stop can never call into a
        // destroyed object.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_test = nullptr;
    }
    // The summaries are copied into the call, because `test` and the ports are gone by the time it
    // runs.
    Post([this, ran, failure = test.LineFailure(), ab = test.AtoB(), ba = test.BtoA()] {
        ShowResult(ran, failure, ab, ba);
    });
}

void LinkTestWindow::ShowProgress(const linktest::LinkProgress& p)
{
    const double seconds = static_cast<double>(p.elapsedMs) / 1000.0;
    // Loss so far, as a share of the frames accounted for rather than of those sent, so frames
    // still on their way do not count as lost. With 1 missing and 19 received it is 100 * 1 / 20 =
    // 5%; before any frame is accounted for it is 0.
    auto lossPercent = [](int64_t missing, int64_t received) {
        const int64_t seen = missing + received;
        return seen > 0 ? 100.0 * static_cast<double>(missing) / static_cast<double>(seen) : 0.0;
    };
    m_latencyAB->append(seconds, p.latencyMsAB);
    m_lossAB->append(seconds, lossPercent(p.missingAB, p.receivedAB));
    m_countsAB->setText(LiveCounts(m_nameAB, p.sentAB, p.receivedAB, p.missingAB, p.latencyMsAB));
    if (m_bothRunning) {
        m_latencyBA->append(seconds, p.latencyMsBA);
        m_lossBA->append(seconds, lossPercent(p.missingBA, p.receivedBA));
        m_countsBA->setText(LiveCounts(m_nameBA, p.sentBA, p.receivedBA, p.missingBA, p.latencyMsBA));
    }
    m_time->setRange(0, std::max(m_time->max(), seconds));
    // A fifth of headroom above the slower direction: 150 ms asks for an axis up to 180. Lower
    // values leave the axis as it is, so the plot does not jump up and down.
    const double latency = std::max(p.latencyMsAB, p.latencyMsBA) * 1.2;
    if (latency > m_latencyAxis->max()) m_latencyAxis->setRange(0, latency);
}

void LinkTestWindow::ShowRefusal(const LinkPair& pair)
{
    Ended();
    // A stop by the user is told apart first, so it is not reported as a port failure.
    if (pair.interrupted) return ShowStatus(QStringLiteral("已停止：未发送任何测试帧"));
    if (pair.errorCode == "cannot_hear")
        return ShowStatus(QStringLiteral("两台电台无法互通，未发送任何测试帧：%1").arg(U(pair.failure)));
    ShowStatus(QStringLiteral("%1：%2").arg(U(pair.port), U(pair.failure)));
}

// The counts and the result line are filled in even when the run broke off or was stopped, so what
// was measured can still be copied. A port failure takes precedence over a stop in the status.
void LinkTestWindow::ShowResult(bool ran, const std::string& lineFailure, const linktest::DirectionSummary& ab,
                                const linktest::DirectionSummary& ba)
{
    Ended();
    m_countsAB->setText(FinalCounts(m_nameAB, ab));
    std::string line = "linktest " + linktest::SummaryText(m_nameAB, ab);
    if (m_bothRunning) {
        m_countsBA->setText(FinalCounts(m_nameBA, ba));
        line += "; " + linktest::SummaryText(m_nameBA, ba);
    }
    m_result->setText(U(line));
    // Shows the start of a line longer than the field, not its end.
    m_result->setCursorPosition(0);
    m_copy->setEnabled(true);
    if (!ran) return ShowStatus(QStringLiteral("串口出错，测试中断：%1").arg(U(lineFailure)));
    ShowStatus(m_stopRequested.load() ? QStringLiteral("已停止") : QStringLiteral("测试完成"));
}

// The worker has posted its last word: it ends now.
void LinkTestWindow::Ended()
{
    // Posting was the worker's last step, so this wait is short. It is needed before the next
    // Start, as assigning a new thread to one still joinable ends the program.
    if (m_worker.joinable()) m_worker.join();
    m_start->setEnabled(true);
    m_stop->setEnabled(false);
}
