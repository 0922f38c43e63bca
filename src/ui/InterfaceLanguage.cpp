/*
 * Installs up to two translators into the application and on destruction removes just those that
 * went in. Both are members, so they exist as long as they are installed.
 */
#include "ui/InterfaceLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace kestrel::ui {

InterfaceLanguage::InterfaceLanguage(QCoreApplication& app, const QString& code)
    : app_(app), code_(QStringLiteral("ru")) {
    if (code != code_ &&
        own_.load(QStringLiteral(":/kestrel/translations/kestrel_%1.qm").arg(code))) {
        ownLoaded_ = app_.installTranslator(&own_);
        code_ = code;
    }
    // Tests code_, not code: an unknown "xx" has left it at "ru", so Qt's texts are then loaded in
    // Russian too.
    if (code_ != QLatin1String("en") &&
        qt_.load(QStringLiteral("qtbase_%1").arg(code_), qtTranslationsFolder()))
        qtLoaded_ = app_.installTranslator(&qt_);
}

InterfaceLanguage::~InterfaceLanguage() {
    if (qtLoaded_)
        app_.removeTranslator(&qt_);
    if (ownLoaded_)
        app_.removeTranslator(&own_);
}

QString InterfaceLanguage::qtTranslationsFolder() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

} // namespace kestrel::ui
