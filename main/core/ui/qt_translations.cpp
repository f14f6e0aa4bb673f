#include "main/core/ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool InstallQtTranslations()
{
    static bool loaded = [] {
        // Owned by the application: it lives as long as the program and goes with it.
        auto* qt = new QTranslator(QCoreApplication::instance());
        // "qt_zh_CN" gathers the catalogues of every Qt module.
        if (!qt->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            delete qt;
            return false;
        }
        return QCoreApplication::installTranslator(qt);
    }();
    return loaded;
}
