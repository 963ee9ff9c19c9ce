// The link test window: radio A is the dialog's port, B, the count, the size
// and the interval are chosen here; the test runs as k360ctl linktest runs it
// (the pair made ready by cli/link_pair.h, then linktest::LinkTest) on a
// thread of its own, and the window shows it as it goes: the counters, a plot
// of latency and loss over time, and the result line, which can be copied.
#pragma once

#include "cli/port_spec.h"
#include "linktest/link_test.h"
#include "platform/window.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QSpinBox;
class QValueAxis;
struct LinkPair;

class LinkTestWindow : public QDialog
{
    Q_OBJECT

  public:
    LinkTestWindow(const LinkTestStart& start, QWidget* parent = nullptr);
    ~LinkTestWindow() override;

    // What the "开始" and "停止" buttons do.
    void Start();
    void Stop();
    bool Running() const { return m_worker.joinable(); }
    // The result line as the copy button copies it (empty before a result).
    QString ResultLine() const;

    void reject() override; // closing stops a test that runs

  private:
    void Work(const PortSpec& a, const PortSpec& b, linktest::LinkTestOptions options);
    // On the window's thread.
    void ShowStatus(const QString& text);
    void ShowProgress(const linktest::LinkProgress& p);
    void ShowRefusal(const LinkPair& pair);
    void ShowResult(bool ran, const std::string& lineFailure, const linktest::DirectionSummary& ab,
                    const linktest::DirectionSummary& ba);
    void Ended();
    void Post(std::function<void()> fn);

    std::string m_portA;
    QComboBox* m_portB;
    QSpinBox *m_count, *m_size, *m_interval;
    QCheckBox* m_both;
    QPushButton *m_start, *m_stop, *m_copy;
    QLabel *m_status, *m_countsAB, *m_countsBA;
    QLineEdit* m_result;
    QLineSeries *m_latencyAB, *m_latencyBA, *m_lossAB, *m_lossBA;
    QValueAxis *m_time, *m_latencyAxis, *m_lossAxis;
    bool m_bothRunning = false;
    std::string m_nameAB, m_nameBA;

    std::thread m_worker;
    std::atomic<bool> m_stopRequested{false};
    std::mutex m_mutex;                  // m_test
    linktest::LinkTest* m_test = nullptr; // while it runs
};
