// The radio the demo talks to: a k360sim of its own, started from the
// program's folder, on a private ports folder, with the dialog's data folder
// moved to a private one as well. The demo never reaches a port of the
// user's ports folder or of the machine, and leaves the user's files alone.
#pragma once

#include <QProcess>
#include <QTemporaryDir>

#include <string>

class DemoRadio
{
  public:
    DemoRadio() = default;
    ~DemoRadio();
    DemoRadio(const DemoRadio&) = delete;
    DemoRadio& operator=(const DemoRadio&) = delete;

    // Starts the simulator and links its line as COM1 of the private data
    // folder, which XDG_CONFIG_HOME names from then on. Call before the
    // dialog is made. False with `error` set when the simulator cannot run:
    // the demo must then not start.
    bool Start(std::string& error);
    // The device COM1 stands for: the simulator's line, as it linked it.
    const std::string& Line() const { return m_line; }

  private:
    QTemporaryDir m_root;
    QProcess m_sim;
    std::string m_line;
};
