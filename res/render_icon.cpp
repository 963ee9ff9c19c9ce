// Writes the application icon, as the dialog draws it, as a PNG of each size
// asked for: the hicolor theme's pictures of the installed program.
//   k360-render-icon FOLDER SIZE...   -> FOLDER/SIZExSIZE/apps/k360.png
#include "app/resource.h"
#include "qt/icons.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen"); // a build has no display
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: k360-render-icon FOLDER SIZE...\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        const QString folder = QString("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        if (size <= 0 || !QDir().mkpath(folder) || !DrawIcon(IDI_APPLE, size).save(folder + "/k360.png")) {
            std::fprintf(stderr, "k360-render-icon: cannot write %s/k360.png\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
