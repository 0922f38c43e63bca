/*
 * Lists the interface's languages and picks one of them from the locale variables.
 */
#include "core/Language.h"

#include <QtGlobal>

namespace kestrel {

QStringList interfaceLanguages() {
    QStringList languages{QStringLiteral("ru")};
    // KESTREL_TRANSLATIONS: the codes of the built-in translations, comma-separated.
    for (const QString& code : QStringLiteral(KESTREL_TRANSLATIONS).split(u',', Qt::SkipEmptyParts))
        if (!languages.contains(code.trimmed()))
            languages << code.trimmed();
    return languages;
}

QString languageOfLocale(const QString& lcAll, const QString& lcMessages, const QString& lang,
                         const QStringList& languages) {
    // An empty variable counts as unset, so LC_ALL="" with LC_MESSAGES="en_US" uses the latter and
    // ignores LANG.
    const QString locale = !lcAll.isEmpty() ? lcAll : !lcMessages.isEmpty() ? lcMessages : lang;
    qsizetype end = 0;
    // Stops at the first non-letter: "en_US.UTF-8" gives "en". "C" gives "c", which falls back to
    // "ru" unless it is listed.
    while (end < locale.size() && locale.at(end).isLetter())
        ++end;
    const QString code = locale.left(end).toLower();
    return languages.contains(code) ? code : QStringLiteral("ru");
}

QString languageOfEnvironment() {
    return languageOfLocale(qEnvironmentVariable("LC_ALL"), qEnvironmentVariable("LC_MESSAGES"),
                            qEnvironmentVariable("LANG"));
}

} // namespace kestrel
