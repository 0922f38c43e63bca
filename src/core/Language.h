#pragma once

#include <QString>
#include <QStringList>

namespace kestrel {

// The languages of the interface, by their ISO 639-1 codes: "ru" first (the texts of the source,
// always there), then one for every translation built into the program (the .ts files in
// translations/, "en").
QStringList interfaceLanguages();

// The language a POSIX locale asks for: the first of LC_ALL, LC_MESSAGES and LANG that is set
// and not empty names the locale ("en_US.UTF-8", "de_DE@euro", "C"); its language part ("en")
// when that is one of `languages`, else "ru". Needs no application object.
QString languageOfLocale(const QString& lcAll, const QString& lcMessages, const QString& lang,
                         const QStringList& languages = interfaceLanguages());
// The same for the program's own environment.
QString languageOfEnvironment();

} // namespace kestrel
