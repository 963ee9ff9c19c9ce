// CConfigApp: sets the colours of every dialog and runs the one dialog.
#pragma once

#include "platform/window.h"

class CConfigApp
{
  public:
    explicit CConfigApp(WindowHost& host);
    // Runs the dialog modally and returns 0, so the program ends with it.
    int InitInstance();

  private:
    WindowHost& m_host;
};
