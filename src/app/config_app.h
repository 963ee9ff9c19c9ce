// CConfigApp: sets the colours of every dialog and runs the one dialog.
#pragma once

#include "platform/window.h"

#include <string>
#include <utility>

class CConfigApp
{
  public:
    explicit CConfigApp(WindowHost& host);
    // COMn or a device path the dialog opens once it is up (empty: none).
    void SetStartPort(std::string port) { m_startPort = std::move(port); }
    // Runs the dialog modally and returns 0, so the program ends with it.
    int InitInstance();

  private:
    WindowHost& m_host;
    std::string m_startPort;
};
