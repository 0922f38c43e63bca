#pragma once

#include <QString>
#include <QTranslator>

class QCoreApplication;

namespace kestrel::ui {

// The interface's language for the application it is made for, while it lives: Kestrel's own
// translation of that language (built into the program from translations/kestrel_<code>.ts;
// none for "ru", the texts of the source) and Qt's own (qtbase_<code>.qm from Qt's translations
// folder, Debian's qt6-translations-l10n, so that Qt's dialogs and buttons speak the same
// language; none for "en", Qt's own texts), both installed into the application. A code with no
// translation of Kestrel's falls back to Russian.
class InterfaceLanguage {
public:
    InterfaceLanguage(QCoreApplication& app, const QString& code);
    ~InterfaceLanguage();
    InterfaceLanguage(const InterfaceLanguage&) = delete;
    InterfaceLanguage& operator=(const InterfaceLanguage&) = delete;

    // The language in use ("ru" when the one asked for has no translation).
    QString code() const { return code_; }
    // Whether Qt's own translation of it was found and installed.
    bool qtTranslated() const { return qtLoaded_; }

    // Where Qt's own translations are looked for: Qt's translations folder.
    static QString qtTranslationsFolder();

private:
    QCoreApplication& app_;
    QString code_;
    QTranslator own_;
    QTranslator qt_;
    bool ownLoaded_ = false;
    bool qtLoaded_ = false;
};

} // namespace kestrel::ui
