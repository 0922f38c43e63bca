/*
 * Moves the connect dialog's texts, their histories and the TCP attach timeout between a
 * RegistryStore and the program. Reading is split in two: the load functions quietly put a default
 * in place of a value they cannot use, and connectionSettingsProblem reads the same values again
 * to explain to the user what was replaced. Both halves share the table of saved texts and the
 * timeout bounds, so a change there reaches the behaviour and the message together. Saving writes
 * the three texts and then adds each to its history; the timeout is read but not written. No state
 * is kept between calls, as each one goes back to the store.
 */
#include "settings/ConnectionSettings.h"

#include "core/Error.h"
#include <QCoreApplication>

namespace kestrel::settings {

namespace {

// The saved texts of the dialog, in the order they are read.
struct SavedText {
    QString name;
    // A reference, not a copy: it is bound to one of the Default constants, which outlive the
    // list. Binding it to a temporary would leave it dangling.
    const QString& defaultValue;
};

// The order matters: loadConnectionSettings picks entries by index, and savedTextsProblem names
// bad values in this order.
QList<SavedText> savedTexts() {
    return {{QStringLiteral("ISC4Path"), DefaultISC4Path},
            {QStringLiteral("DBPath"), DefaultDBPath},
            {QStringLiteral("Login"), DefaultLogin}};
}

// The saved text, or its default when none is saved or the saved value is of another type.
QString readText(const RegistryStore& store, const SavedText& text) {
    // The store gives the default itself for a missing value and throws for a wrong type. An
    // expandable string does not throw: it comes back as unexpanded text.
    try {
        return store.ReadValue(RegPath, text.name, text.defaultValue);
    } catch (const Error&) {
        return text.defaultValue;
    }
}

const QString ConnectTimeoutName = QStringLiteral("ConnectTimeout");
// Both bounds are inclusive. connectTimeout and connectTimeoutProblem must test the same range, or
// a value could be replaced without the user being told.
constexpr quint32 MinConnectTimeout = 1;
constexpr quint32 MaxConnectTimeout = 3600;

// What keeps ConnectTimeout from being used, in the shape of the saved texts' problem; empty
// when it is missing or usable.
QString connectTimeoutProblem(const RegistryStore& store) {
    const QString type = store.ReadValueType(RegPath, ConnectTimeoutName);
    if (type.isEmpty())
        return {};
    QString first;
    QString what;
    if (type != QLatin1String("REG_DWORD")) {
        first = QStringLiteral("Invalid data type for '%1'").arg(ConnectTimeoutName);
        what = QCoreApplication::translate(
                   "ConnectionSettings",
                   "типа %1, а должно быть числом секунд от %2 до %3 (REG_DWORD)")
                   .arg(type)
                   .arg(MinConnectTimeout)
                   .arg(MaxConnectTimeout);
    } else {
        // The type is already known to be REG_DWORD here, so an Error from ReadInteger means that
        // the stored data is not a 32-bit number.
        try {
            const quint32 seconds = store.ReadInteger(RegPath, ConnectTimeoutName, 0);
            if (seconds >= MinConnectTimeout && seconds <= MaxConnectTimeout)
                return {};
            first = QStringLiteral("Invalid value for '%1'").arg(ConnectTimeoutName);
            what = QCoreApplication::translate("ConnectionSettings",
                                               "равно %1, а должно быть от %2 до %3 (секунд)")
                       .arg(seconds)
                       .arg(MinConnectTimeout)
                       .arg(MaxConnectTimeout);
        } catch (const Error& error) {
            first = error.message();
            what = QCoreApplication::translate(
                       "ConnectionSettings",
                       "типа REG_DWORD, но его данные — не число от 0 до 4294967295, а должны "
                       "быть числом секунд от %1 до %2")
                       .arg(MinConnectTimeout)
                       .arg(MaxConnectTimeout);
        }
    }
    // For a stored 5000 the first line is "Invalid value for 'ConnectTimeout'", and the text below
    // it says that the value is 5000, should be 1 to 3600, and that 30 s is used meanwhile.
    return first + u'\n' +
           QCoreApplication::translate(
               "ConnectionSettings",
               "Файл настроек %1: в ключе %2 значение %3 %4.\nИсправьте или удалите это значение в "
               "этом файле: до тех пор Kestrel ждёт ответа сервера при подключении %5 с, как без "
               "него.")
               .arg(store.filePath(), RegPath, ConnectTimeoutName, what)
               .arg(DefaultConnectTimeout);
}

} // namespace

quint32 connectTimeout(const RegistryStore& store) {
    try {
        const quint32 seconds =
            store.ReadInteger(RegPath, ConnectTimeoutName, DefaultConnectTimeout);
        // A value out of range is replaced, not clamped: 3600 is used as it is, but 3601 and 0
        // both give 30.
        return seconds >= MinConnectTimeout && seconds <= MaxConnectTimeout ? seconds
                                                                            : DefaultConnectTimeout;
    } catch (const Error&) {
        return DefaultConnectTimeout;
    }
}

void loadConnectionSettings(const RegistryStore& store, ConnectionFields& fields) {
    const QList<SavedText> texts = savedTexts();
    fields.isc4Path = readText(store, texts[0]);
    fields.dbPath = readText(store, texts[1]);
    fields.login = readText(store, texts[2]);
    // A history is stored as value names, so the names themselves are the entries to show.
    store.ReadValueNames(ISC4sKey, fields.isc4s);
    store.ReadValueNames(DBsKey, fields.dbs);
    store.ReadValueNames(LoginsKey, fields.logins);
}

namespace {

// The saved texts' part of connectionSettingsProblem.
QString savedTextsProblem(const RegistryStore& store) {
    QStringList names;
    QStringList types;
    for (const SavedText& text : savedTexts()) {
        try {
            // The text read is dropped; what counts is whether the call throws. A missing value
            // gives the default and so is no problem.
            store.ReadValue(RegPath, text.name, QString());
        } catch (const Error&) {
            names << QStringLiteral("'%1'").arg(text.name);
            types << QCoreApplication::translate("ConnectionSettings", "%1 типа %2")
                         .arg(text.name, store.ReadValueType(RegPath, text.name));
        }
    }
    if (names.isEmpty())
        return {};
    const bool one = names.size() == 1;
    // One arg() call fills all eight places in a single pass, so a "%1" inside the path or a
    // stored type is not taken for a placeholder.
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

} // namespace

QString connectionSettingsProblem(const RegistryStore& store) {
    QStringList problems{savedTextsProblem(store), connectTimeoutProblem(store)};
    // Drops the empty parts first, so that a single problem is not joined to a stray blank line.
    problems.removeAll(QString());
    return problems.join(QStringLiteral("\n\n"));
}

void saveConnectionSettings(RegistryStore& store, const ConnectionFields& fields) {
    store.WriteValue(RegPath, QStringLiteral("ISC4Path"), fields.isc4Path);
    store.WriteValue(RegPath, QStringLiteral("DBPath"), fields.dbPath);
    store.WriteValue(RegPath, QStringLiteral("Login"), fields.login);
    // The text is the value's name and its data stays empty, so the store's name matching removes
    // duplicates: saving "sysdba" after "SYSDBA" keeps one login entry, with its first spelling
    // and place.
    store.WriteValue(ISC4sKey, fields.isc4Path, QString());
    store.WriteValue(DBsKey, fields.dbPath, QString());
    store.WriteValue(LoginsKey, fields.login, QString());
}

} // namespace kestrel::settings
