#include "app/config_app.h"
#include "qt/qt_host.h"

int main(int argc, char** argv)
{
    QtHost host(argc, argv);
    CConfigApp app(host);
    return app.InitInstance();
}
