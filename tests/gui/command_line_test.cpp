// The two programs' command lines: help, version, and errors that say what
// was wrong and where to look, before any window or line is opened; the run
// without a display; the demo, which reaches no device but its own radio.
#include "gui_fixture.h"
#include "pty.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include <unistd.h>

namespace
{

struct Outcome {
    int exitCode = -1;
    QString out, err;
};

Outcome RunProgram(const QString& program, const QStringList& args, const QString& home,
                   const QMap<QString, QString>& extraEnv = {}, const QString& folder = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("XDG_CONFIG_HOME", home);
    for (auto it = extraEnv.begin(); it != extraEnv.end(); ++it)
        env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    if (!folder.isEmpty()) process.setWorkingDirectory(folder);
    process.start(program.startsWith('/') ? program : QString::fromStdString(BuildDir()) + "/" + program, args);
    Outcome o;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) return o;
    o.exitCode = process.exitCode();
    o.out = QString::fromUtf8(process.readAllStandardOutput());
    o.err = QString::fromUtf8(process.readAllStandardError());
    return o;
}

TEST(CommandLine, HelpVersionAndErrorsOfBothPrograms)
{
    QTemporaryDir home;
    const QString shot = home.filePath("shot.png");
    struct Case {
        const char* program;
        QStringList args;
        int exitCode;
        QStringList out, err; // texts that must be there
    };
    const Case cases[] = {
        {"k360", {"--version"}, 0, {"k360 1.0.0.1\n"}, {}},
        {"k360",
         {"--help"},
         0,
         {"usage: k360", "serial terminal", "--screenshot", "--version", "DISPLAY", "K360_DEMO=1",
          "K360_SCREEN", "XDG_CONFIG_HOME", "ports/", "dialout"},
         {}},
        {"k360", {"-h"}, 0, {"usage: k360"}, {}},
        {"k360", {"--bogus"}, 2, {}, {"unknown option --bogus", "k360 --help"}},
        {"k360", {"COM1", "COM2"}, 2, {}, {"unexpected argument COM2", "k360 --help"}},
        {"k360", {"--screenshot"}, 2, {}, {"--screenshot needs a file name"}},
        // Without a display the dialog cannot be used; a screenshot can be had.
        {"k360", {}, 2, {}, {"no display", "k360 --screenshot FILE.png"}},
        {"k360", {"--screenshot", shot}, 0, {"screenshot: " + shot}, {}},
        {"k360",
         {"--screenshot", home.filePath("no/such/folder/shot.png")},
         1,
         {},
         {"could not save the screenshot"}},
        {"k360sim", {"--version"}, 0, {"k360sim 1.0.0.1\n"}, {}},
        {"k360sim",
         {"--help"},
         0,
         {"usage: k360sim", "simulated", "--link", "--version", "XDG_CONFIG_HOME"},
         {}},
        {"k360sim", {"--bogus"}, 2, {}, {"unknown option --bogus", "k360sim --help"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.args.join(' ').toStdString());
        const Outcome o = RunProgram(c.program, c.args, home.path());
        EXPECT_EQ(o.exitCode, c.exitCode) << o.err.toStdString();
        for (const QString& text : c.out)
            EXPECT_TRUE(o.out.contains(text)) << text.toStdString() << " not in:\n" << o.out.toStdString();
        for (const QString& text : c.err)
            EXPECT_TRUE(o.err.contains(text)) << text.toStdString() << " not in:\n" << o.err.toStdString();
        // A command line error starts nothing and prints nothing else.
        if (c.exitCode == 2) {
            EXPECT_TRUE(o.out.isEmpty());
        }
    }
    EXPECT_TRUE(QFileInfo(shot).size() > 0);
}

// Every file under a folder with its bytes (a link: its target).
QMap<QString, QByteArray> Contents(const QString& folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        QFile file(entry.filePath());
        out[entry.filePath()] = entry.isSymLink() ? entry.symLinkTarget().toUtf8()
                                : entry.isFile() && file.open(QIODevice::ReadOnly) ? file.readAll()
                                                                                  : QByteArray("folder");
    }
    return out;
}

// The user's own radio is COM1 of the user's ports folder, and every
// variable a demo ever took is set: the demo programs a simulator of its
// own; the user's radio gets no byte, its line is not even set up, and the
// user's data folder stays as it was.
TEST(CommandLine, TheDemoReachesOnlyItsOwnSimulatedRadio)
{
    QTemporaryDir home, folder;
    Pty radio;
    ASSERT_TRUE(radio.Ok());
    const speed_t speedBefore = radio.Speed();
    const QString data = home.filePath("k360");
    ASSERT_TRUE(QDir().mkpath(data + "/ports"));
    ASSERT_TRUE(QFile::link(QString::fromStdString(radio.Name()), data + "/ports/COM1"));
    const QMap<QString, QByteArray> files = {
        {"frequency.txt", "450.0000\r\n455.0000\r\n460.0000\r\n465.0000\r\n470.0000\r\n"},
        {"digitalserial.txt", "55 AA 03 24 00 00 27\r\n"},
        {"settings.ini", "port=COM1\r\nauto_clear=1\r\n"}};
    for (auto it = files.begin(); it != files.end(); ++it) {
        QFile file(data + "/" + it.key());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(it.value());
    }
    const QMap<QString, QByteArray> before = Contents(home.path());

    const Outcome o = RunProgram("k360", {}, home.path(), {{"K360_DEMO", "1"}, {"K360_DEMO_NO_SIM", "1"}},
                                 folder.path());

    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    EXPECT_TRUE(o.out.contains("demo: done: link up, settings read, eight frequencies programmed"))
        << o.out.toStdString();
    // In the antenna's band, 463 MHz +- 1.5 MHz.
    EXPECT_TRUE(o.out.contains("1通道频率：461.6250") && o.out.contains("8通道频率：464.3750"));
    for (const char* shot : {"k360-demo-1-link.png", "k360-demo-2-read.png", "k360-demo-3-program.png"})
        EXPECT_GT(QFileInfo(folder.filePath(shot)).size(), 0) << shot;
    EXPECT_TRUE(radio.TakeAvailable().empty());
    EXPECT_EQ(radio.Speed(), speedBefore);
    EXPECT_EQ(Contents(home.path()), before);

    // A program without its simulator beside it runs no demo and opens nothing.
    QTemporaryDir alone;
    ASSERT_TRUE(QFile::copy(QString::fromStdString(BuildDir()) + "/k360", alone.filePath("k360")));
    const Outcome lone = RunProgram(alone.filePath("k360"), {}, home.path(), {{"K360_DEMO", "1"}}, folder.path());
    EXPECT_EQ(lone.exitCode, 1);
    EXPECT_TRUE(lone.err.contains("simulated radio of its own") && lone.err.contains("nothing was opened"))
        << lone.err.toStdString();
    EXPECT_TRUE(radio.TakeAvailable().empty());
    EXPECT_EQ(Contents(home.path()), before);
}

// SIGTERM (a session's end, a service manager) and SIGHUP close the real
// program as its close box does: the send box and settings.ini are saved and
// it ends normally.
TEST(CommandLine, TerminationSignalsSaveAsClosingTheWindowDoes)
{
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        QTemporaryDir home;
        const QString data = home.filePath("k360");
        ASSERT_TRUE(QDir().mkpath(data));
        QFile sendBox(data + "/digitalserial.txt");
        ASSERT_TRUE(sendBox.open(QIODevice::WriteOnly));
        sendBox.write("55 AA 03 24 00 00 27\r\n");
        sendBox.close();

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("DISPLAY", ":k360-test"); // a display is asked for; offscreen stands in
        env.remove("K360_DEMO");
        process.setProcessEnvironment(env);
        process.start(QString::fromStdString(BuildDir()) + "/k360", {});
        ASSERT_TRUE(process.waitForStarted());
        // Until the program catches the signal (its handler is in place).
        const unsigned long long bit = 1ULL << (signal - 1);
        bool catches = false;
        for (int i = 0; i < 2000 && !catches && process.state() == QProcess::Running; ++i) {
            QFile status(QString("/proc/%1/status").arg(process.processId()));
            if (status.open(QIODevice::ReadOnly))
                for (const QByteArray& line : status.readAll().split('\n'))
                    if (line.startsWith("SigCgt:")) catches = (line.mid(7).trimmed().toULongLong(nullptr, 16) & bit) != 0;
            if (!catches) QThread::msleep(5);
        }
        ASSERT_TRUE(catches);
        ::kill(static_cast<pid_t>(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_TRUE(QFileInfo::exists(data + "/settings.ini"));
        QFile saved(data + "/digitalserial.txt");
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), QByteArray("55 AA 03 24 00 00 27\r\n"));
    }
}

} // namespace
