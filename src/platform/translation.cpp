/*
 * Sets up the program's Japanese texts and fonts: the default locale, Qt's own translation, and
 * substitutions that map Windows font names to installed IPA fonts, which designFont then lists
 * ahead of the Windows name.
 */
#include "platform/translation.h"

#include <QCoreApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace rumika {

QFont designFont()
{
    QFont font;
    font.setFamilies(QFont::substitutes(WindowsUiFontName) << WindowsUiFontName);
    return font;
}

void installJapanese(QCoreApplication &app)
{
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    auto *translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;

    // Each listed Windows name, whether spelled full-width or in ASCII, gets the same two
    // substitutes in the same order.
    for (const char *name : {"ＭＳ Ｐゴシック", "MS PGothic", "ＭＳ ゴシック", "MS UI Gothic"})
        QFont::insertSubstitutions(QString::fromUtf8(name),
                                   {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
}

} // namespace rumika
