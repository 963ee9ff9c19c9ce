#include "qt/demo_radio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QtGlobal>

#include <filesystem>
#include <string>
#include <system_error>

namespace
{

constexpr int kStartLimitMs = 5000;

} // namespace

DemoRadio::~DemoRadio()
{
    if (m_sim.state() == QProcess::NotRunning) return;
    m_sim.terminate(); // it removes its link on the way out
    if (!m_sim.waitForFinished(2000)) m_sim.kill();
    m_sim.waitForFinished(1000);
}

bool DemoRadio::Start(std::string& error)
{
    const QString sim = QCoreApplication::applicationDirPath() + "/k360sim";
    if (!QFileInfo(sim).isExecutable()) {
        error = "the radio simulator " + sim.toStdString() + " is missing";
        return false;
    }
    if (!m_root.isValid()) {
        error = "no private folder for the demo: " + m_root.errorString().toStdString();
        return false;
    }
    // Two folders: the simulator's own (its link goes when it ends) and the
    // dialog's, whose COM1 names the simulator's line for as long as the
    // dialog runs; once the simulator is gone that link leads nowhere, and
    // COM1 never falls through to a port of the machine.
    const QString simHome = m_root.filePath("sim");
    const QString home = m_root.filePath("home");
    QDir().mkpath(simHome);
    QDir().mkpath(home + "/k360/ports");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", simHome);
    m_sim.setProcessEnvironment(env);
    m_sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_sim.start(sim, {"--link", "1", "--quiet"});
    if (!m_sim.waitForStarted(kStartLimitMs)) {
        error = "the radio simulator did not start: " + m_sim.errorString().toStdString();
        return false;
    }
    // It prints its device, then "linked as PATH" once the link is there.
    QByteArray out;
    while (!out.contains("linked as ") || !out.endsWith('\n')) {
        if (!m_sim.waitForReadyRead(kStartLimitMs)) {
            error = "the radio simulator did not link its line";
            return false;
        }
        out += m_sim.readAllStandardOutput();
    }
    std::error_code ec;
    const std::filesystem::path simLink = simHome.toStdString() + "/k360/ports/COM1";
    const std::filesystem::path target = std::filesystem::read_symlink(simLink, ec);
    if (ec || target.empty()) {
        error = "the radio simulator's link " + simLink.string() + " cannot be read";
        return false;
    }
    // Only the simulator's own descriptor of its line, a name that dies with
    // it: never a pseudo-terminal's number, nor any other device.
    const std::string own = "/proc/" + std::to_string(m_sim.processId()) + "/fd/";
    if (target.string().rfind(own, 0) != 0) {
        error = "the radio simulator's line " + target.string() + " is not its own";
        return false;
    }
    std::filesystem::create_symlink(target, home.toStdString() + "/k360/ports/COM1", ec);
    if (ec) {
        error = "the demo's COM1 cannot be linked: " + ec.message();
        return false;
    }
    m_line = target.string();
    qputenv("XDG_CONFIG_HOME", home.toLocal8Bit());
    return true;
}
