// The two programs' command lines: help, version, and errors that say what
// was wrong and where to look, before any window or line is opened.
#include "gui_fixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace
{

struct Outcome {
    int exitCode = -1;
    QString out, err;
};

Outcome RunProgram(const QString& program, const QStringList& args, const QString& home)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("XDG_CONFIG_HOME", home);
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(BuildDir()) + "/" + program, args);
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
        {"k360", {"COM1"}, 2, {}, {"unexpected argument COM1", "k360 --help"}},
        {"k360", {"--screenshot"}, 2, {}, {"--screenshot needs a file name"}},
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

} // namespace
