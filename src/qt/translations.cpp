#include "qt/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void InstallChineseTranslations()
{
    // Qt's own words in the file prompt (file types, "Folder") follow the
    // default locale, whatever the system's is.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QCoreApplication* app = QCoreApplication::instance();
    const QString name = QStringLiteral("k360-qtbase-zh_CN");
    if (!app || app->findChild<QTranslator*>(name)) return;
    auto* translator = new QTranslator(app);
    translator->setObjectName(name);
    if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}
