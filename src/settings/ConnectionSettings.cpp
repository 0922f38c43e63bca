/*
 * Loads, checks and saves what the connection dialog remembers between runs. Loading replaces an
 * unreadable text or timeout with its default and says nothing about it;
 * connectionSettingsProblem() reads the same texts again and builds the message for the user.
 * Those two share savedTexts(), while saving spells out the value names itself, so a change of
 * name must be made in both places.
 */
#include "settings/ConnectionSettings.h"

#include "core/Error.h"
#include <QCoreApplication>

namespace kestrel::settings {

namespace {

// The saved texts of the dialog, in the order they are read.
struct SavedText {
    QString name;
    // A reference, not a copy: the default text must outlive this entry.
    const QString& defaultValue;
};

QList<SavedText> savedTexts() {
    return {{QStringLiteral("ISC4Path"), DefaultISC4Path},
            {QStringLiteral("DBPath"), DefaultDBPath},
            {QStringLiteral("Login"), DefaultLogin}};
}

// The saved text, or its default when none is saved or the saved value is of another type.
QString readText(const RegistryStore& store, const SavedText& text) {
    try {
        return store.ReadValue(RegPath, text.name, text.defaultValue);
    } catch (const Error&) {
        return text.defaultValue;
    }
}

} // namespace

quint32 connectTimeout(const RegistryStore& store) {
    try {
        const quint32 seconds =
            store.ReadInteger(RegPath, QStringLiteral("ConnectTimeout"), DefaultConnectTimeout);
        // A number out of range is replaced, not clamped: 0 and 4000 both give the default, not 1
        // or 3600.
        return seconds >= 1 && seconds <= 3600 ? seconds : DefaultConnectTimeout;
    } catch (const Error&) {
        return DefaultConnectTimeout;
    }
}

void loadConnectionSettings(const RegistryStore& store, ConnectionFields& fields) {
    // The indexes below rely on the order in savedTexts(); reordering that list would put texts
    // into the wrong fields.
    const QList<SavedText> texts = savedTexts();
    fields.isc4Path = readText(store, texts[0]);
    fields.dbPath = readText(store, texts[1]);
    fields.login = readText(store, texts[2]);
    // The earlier entries are stored as value names, so names are read here, not values. These
    // calls have no catch, so an Error from them would reach the caller.
    store.ReadValueNames(ISC4sKey, fields.isc4s);
    store.ReadValueNames(DBsKey, fields.dbs);
    store.ReadValueNames(LoginsKey, fields.logins);
}

QString connectionSettingsProblem(const RegistryStore& store) {
    QStringList names;
    QStringList types;
    for (const SavedText& text : savedTexts()) {
        try {
            // The text read is dropped; only whether the read throws matters.
            store.ReadValue(RegPath, text.name, QString());
        } catch (const Error&) {
            names << QStringLiteral("'%1'").arg(text.name);
            types << QCoreApplication::translate("ConnectionSettings", "%1 типа %2")
                         .arg(text.name, store.ReadValueType(RegPath, text.name));
        }
    }
    if (names.isEmpty())
        return {};
    // Picks the singular or plural wording: a bad Login alone gives "значение" and "его", two bad
    // values give "значения" and "их".
    const bool one = names.size() == 1;
    // All eight texts go into one arg() call, in the order of %1 to %8, so percent signs in the
    // file path are left alone.
    return QCoreApplication::translate(
               "ConnectionSettings",
               "Invalid data type for %1\nФайл настроек %2: в ключе %3 %4 %5, а %6 "
               "(REG_SZ).\nИсправьте или удалите %7 в этом файле: до тех пор Kestrel "
               "подставляет значение по умолчанию, а после удачного подключения "
               "запишет на %8 место введённый текст.")
        .arg(names.join(QStringLiteral(", ")), store.filePath(), RegPath,
             one ? QCoreApplication::translate("ConnectionSettings", "значение")
                 : QCoreApplication::translate("ConnectionSettings", "значения"),
             types.join(QStringLiteral(", ")),
             one ? QCoreApplication::translate("ConnectionSettings", "должно быть строкой")
                 : QCoreApplication::translate("ConnectionSettings", "должны быть строками"),
             one ? QCoreApplication::translate("ConnectionSettings", "это значение")
                 : QCoreApplication::translate("ConnectionSettings", "эти значения"),
             one ? QCoreApplication::translate("ConnectionSettings", "его")
                 : QCoreApplication::translate("ConnectionSettings", "их"));
}

void saveConnectionSettings(RegistryStore& store, const ConnectionFields& fields) {
    store.WriteValue(RegPath, QStringLiteral("ISC4Path"), fields.isc4Path);
    store.WriteValue(RegPath, QStringLiteral("DBPath"), fields.dbPath);
    store.WriteValue(RegPath, QStringLiteral("Login"), fields.login);
    // The text becomes the name of a value with empty data, the form in which
    // loadConnectionSettings() reads the lists back.
    store.WriteValue(ISC4sKey, fields.isc4Path, QString());
    store.WriteValue(DBsKey, fields.dbPath, QString());
    store.WriteValue(LoginsKey, fields.login, QString());
}

} // namespace kestrel::settings
