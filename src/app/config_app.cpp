#include "app/config_app.h"

#include "app/config_dlg.h"

CConfigApp::CConfigApp(WindowHost& host) : m_host(host)
{
    m_host.SetDialogBkColor(Rgb{28, 173, 176}, Rgb{0, 0, 0});
}

int CConfigApp::InitInstance()
{
    {
        CConfigDlg dlg(m_host);
        dlg.m_strStartPort = m_startPort;
        m_host.RunModal(dlg);
    } // the port object's destructor ends the monitor thread
    return 0;
}
