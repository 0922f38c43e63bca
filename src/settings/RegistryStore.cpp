/*
 * Keeps typed values under registry-like key paths in one JSON file. The read methods go through
 * loadRoot, which parses the file afresh, and treat an unusable file like a missing value; the
 * write methods all end in write(), which throws for such a file instead. A write locks, reads,
 * changes the tree in memory and replaces the file, in that order. The only state an object holds
 * is its folder, so the file is the single source of truth between calls.
 */
#include "settings/RegistryStore.h"
#include "core/AsciiCase.h"

#include "core/Error.h"
#include "settings/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <QCoreApplication>
#include <optional>

namespace kestrel::settings {

namespace {

// The file holds {"keys": [{"path": "A\\B", "values": [{"name": ..., "type": ..., "data": ...}]}]}
// with keys and values in the order of first writing.
const QString FileName = QStringLiteral("settings.json");
// These member names are the file format. With another KeysMember an existing file would look like
// an empty store; with another PathMember isSettingsTree would refuse any file that has keys.
const QString KeysMember = QStringLiteral("keys");
const QString PathMember = QStringLiteral("path");
const QString ValuesMember = QStringLiteral("values");
const QString NameMember = QStringLiteral("name");
const QString TypeMember = QStringLiteral("type");
const QString DataMember = QStringLiteral("data");

// The read methods compare these type names exactly, letter case included, unlike key paths and
// value names.
const QString StringType = QStringLiteral("REG_SZ");
const QString ExpandStringType = QStringLiteral("REG_EXPAND_SZ");
const QString DwordType = QStringLiteral("REG_DWORD");
const QString BinaryType = QStringLiteral("REG_BINARY");

// A lock is held for one read-modify-write, a few milliseconds. One left by a crashed copy is
// broken at once when its process is gone; one left empty (the copy died between creating and
// filling it) only by age, after StaleLockMs.
constexpr int StaleLockMs = 5000;
// Longer than StaleLockMs, so a writer that meets an abandoned empty lock file is still waiting
// when that lock grows old enough to be broken.
constexpr int LockWaitMs = 15000;

// The largest settings file read: about 40,000 history entries. A larger one (or one that is no
// regular file) counts as damaged, so that reading it cannot take long or exhaust the memory.
constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;

// Empty levels are dropped, so "\A\\B\" gives the same two levels as "A\B", and an empty path
// gives no levels at all.
QStringList levelsOf(const QString& keyPath) {
    return keyPath.split(u'\\', Qt::SkipEmptyParts);
}

bool samePath(const QStringList& a, const QStringList& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!sameIgnoringAsciiCase(a[i], b[i]))
            return false;
    }
    return true;
}

// Checks the shape that the lookups rely on: Qt's toObject(), toArray() and toString() give empty
// results for a wrong type, so a misshapen file would otherwise pass as missing data and be
// written over. A root without the keys member is accepted as an empty store. The data member is
// not checked here; ReadValue and ReadInteger deal with it.
bool isSettingsTree(const QJsonObject& root) {
    const QJsonValue keys = root.value(KeysMember);
    if (keys.isUndefined())
        return true;
    if (!keys.isArray())
        return false;
    for (const QJsonValue& key : keys.toArray()) {
        const QJsonObject k = key.toObject();
        if (!key.isObject() || !k.value(PathMember).isString() || !k.value(ValuesMember).isArray())
            return false;
        for (const QJsonValue& value : k.value(ValuesMember).toArray()) {
            const QJsonObject v = value.toObject();
            if (!value.isObject() || !v.value(NameMember).isString() ||
                !v.value(TypeMember).isString())
                return false;
        }
    }
    return true;
}

// The store's root object, or what is wrong with the file: `damage` says what, `remedy` what the
// user can do about it; both are empty when the file can be used.
struct Root {
    QJsonObject object;
    QString damage;
    QString remedy;
    // Goes by damage alone, so whoever reports a fault must give a non-empty damage text.
    bool usable() const { return damage.isEmpty(); }
};

Root damaged(const QString& damage, const QString& remedy) {
    return {QJsonObject(), damage, remedy};
}

// The root: empty when there is no file yet (or an empty one).
Root loadRoot(const QString& filePath) {
    const QString mendOrRemove = QCoreApplication::translate(
        "RegistryStore",
        "Исправьте этот файл или удалите его: Kestrel начнёт с пустыми настройками.");
    const FileContents file = readRegularFile(filePath, MaxFileBytes);
    // Missing gives a usable empty root, which lets the first write go ahead. The other problems
    // return a damaged root with a remedy that fits the case, and None goes on to the parsing.
    switch (file.problem) {
    case FileContents::Problem::None:
        break;
    case FileContents::Problem::Missing:
        return {};
    case FileContents::Problem::Folder:
        return damaged(
            QCoreApplication::translate("RegistryStore", "на месте файла стоит папка"),
            QCoreApplication::translate("RegistryStore", "Переименуйте или удалите эту папку."));
    case FileContents::Problem::Special:
        return damaged(QCoreApplication::translate("RegistryStore",
                                                   "на месте файла стоит %1, а не обычный файл")
                           .arg(file.detail),
                       QCoreApplication::translate(
                           "RegistryStore", "Удалите его: Kestrel начнёт с пустыми настройками."));
    case FileContents::Problem::TooLarge:
        return damaged(
            QCoreApplication::translate(
                "RegistryStore", "файл слишком большой (размер в байтах: %1, наибольший: %2)")
                .arg(file.size)
                .arg(MaxFileBytes),
            mendOrRemove);
    case FileContents::Problem::Unreadable:
        return damaged(
            QCoreApplication::translate("RegistryStore", "файл не читается: %1").arg(file.detail),
            QCoreApplication::translate("RegistryStore",
                                        "Разрешите чтение и запись этого файла (chmod u+rw) или "
                                        "удалите его."));
    }
    // Zero bytes are not valid JSON, so without this test an empty file would be reported as
    // damaged by the parser.
    if (file.bytes.isEmpty())
        return {};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return damaged(QCoreApplication::translate("RegistryStore", "это не JSON (%1, байт %2)")
                           .arg(parseError.errorString())
                           .arg(parseError.offset),
                       mendOrRemove);
    if (!document.isObject() || !isSettingsTree(document.object()))
        return damaged(
            QCoreApplication::translate("RegistryStore", "это JSON, но не настройки Kestrel"),
            mendOrRemove);
    return {document.object(), {}, {}};
}

// Why `folder` cannot be made: the nearest path above it that exists is no folder, or cannot
// be written to.
QString whyNoFolder(const QString& folder) {
    QFileInfo above(folder);
    // Climbs until something exists. If ".config" is a file, "/home/u/.config/Quillon/Kestrel"
    // goes up two steps and ".config" is named as the obstacle. The last two conditions end the
    // loop at the top, where a path is its own parent.
    while (!above.exists() && !above.isRoot() && above.absoluteFilePath() != above.absolutePath())
        above.setFile(above.absolutePath());
    if (above.exists() && !above.isDir())
        return QCoreApplication::translate("RegistryStore", "на месте папки %1 стоит файл")
            .arg(above.absoluteFilePath());
    return QCoreApplication::translate("RegistryStore", "в папке %1 нельзя создавать папки")
        .arg(above.absoluteFilePath());
}

// Paths are compared level by level and not as text, so stray separators in a stored path do not
// hide a key. The first match counts; -1 means none.
qsizetype findKey(const QJsonArray& keys, const QStringList& levels) {
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (samePath(levelsOf(keys[i].toObject().value(PathMember).toString()), levels))
            return i;
    }
    return -1;
}

// An empty valueName matches only the entry with the empty name, the key's unnamed value. Gives -1
// when there is no match.
qsizetype findValue(const QJsonArray& values, const QString& valueName) {
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (sameIgnoringAsciiCase(values[i].toObject().value(NameMember).toString(), valueName))
            return i;
    }
    return -1;
}

// The values of keyPath, or nothing when the store cannot be read or has no such key.
std::optional<QJsonArray> loadValues(const QString& filePath, const QString& keyPath) {
    if (filePath.isEmpty())
        return std::nullopt;
    const Root root = loadRoot(filePath);
    if (!root.usable())
        return std::nullopt;
    const QJsonArray keys = root.object.value(KeysMember).toArray();
    const qsizetype k = findKey(keys, levelsOf(keyPath));
    if (k < 0)
        return std::nullopt;
    return keys[k].toObject().value(ValuesMember).toArray();
}

// The stored value `valueName` of keyPath, or nothing when there is none (or no store).
std::optional<QJsonObject> loadValue(const QString& filePath, const QString& keyPath,
                                     const QString& valueName) {
    const std::optional<QJsonArray> values = loadValues(filePath, keyPath);
    if (!values)
        return std::nullopt;
    const qsizetype v = findValue(*values, valueName);
    if (v < 0)
        return std::nullopt;
    return (*values)[v].toObject();
}

// Finds keyPath level by level, adding the missing levels; gives its index in keys.
qsizetype createKey(QJsonArray& keys, const QStringList& levels) {
    QStringList stored;
    qsizetype index = -1;
    for (qsizetype n = levels.isEmpty() ? 0 : 1; n <= levels.size(); ++n) {
        const QStringList prefix = levels.first(n);
        index = findKey(keys, prefix);
        if (index >= 0) {
            // Carries the stored spelling into the deeper levels, so a new subkey repeats its
            // parent's path exactly.
            stored = levelsOf(keys[index].toObject().value(PathMember).toString());
            continue;
        }
        if (n > 0)
            stored.append(levels[n - 1]);
        keys.append(QJsonObject{{PathMember, stored.join(u'\\')}, {ValuesMember, QJsonArray()}});
        index = keys.size() - 1;
    }
    // The last round handled the full path, so this is the wanted key. Keys are only appended,
    // which keeps earlier indexes valid.
    return index;
}

} // namespace

RegistryStore::RegistryStore() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Without a configuration location the folder stays empty: reads then act as on an empty
    // store, and write() fails with the text from problem().
    if (!config.isEmpty())
        m_folder = config + QStringLiteral("/Quillon/Kestrel");
}

RegistryStore::RegistryStore(const QString& folder) : m_folder(folder) {}

QString RegistryStore::filePath() const {
    // An empty folder must not reach QDir, which would take it as the current directory and give a
    // relative "settings.json" there.
    return m_folder.isEmpty() ? QString() : QDir(m_folder).filePath(FileName);
}

QString RegistryStore::ReadValue(const QString& keyPath, const QString& valueName,
                                 const QString& defaultValue) const {
    const std::optional<QJsonObject> stored = loadValue(filePath(), keyPath, valueName);
    if (!stored)
        return defaultValue;
    const QJsonObject& value = *stored;
    const QJsonValue data = value.value(DataMember);
    // Stands before the type check, so a value with empty data gives empty text whatever its type,
    // even REG_BINARY. It gives QString() and not defaultValue, because the value does exist.
    if (data.isUndefined() || data.isNull() || (data.isString() && data.toString().isEmpty()))
        return QString();
    const QString type = value.value(TypeMember).toString();
    if (type != StringType && type != ExpandStringType)
        throw Error(QStringLiteral("Invalid data type for '%1'").arg(valueName));
    const QString text = data.toString();
    // Without a zero character indexOf gives -1, and left(-1) returns the whole string.
    return text.left(text.indexOf(QChar(0)));
}

quint32 RegistryStore::ReadInteger(const QString& keyPath, const QString& valueName,
                                   quint32 defaultValue) const {
    const std::optional<QJsonObject> stored = loadValue(filePath(), keyPath, valueName);
    if (!stored)
        return defaultValue;
    const QJsonObject& value = *stored;
    const QJsonValue data = value.value(DataMember);
    // Data that is missing, is text or has a fraction becomes -1, so the one test for negative
    // numbers catches these too. 4294967295 is the largest number accepted; 4294967296 throws.
    const qint64 number = data.toInteger(-1);
    if (value.value(TypeMember).toString() != DwordType || number < 0 || number > 0xFFFFFFFF)
        throw Error(QStringLiteral("Invalid data type for '%1'").arg(valueName));
    return quint32(number);
}

void RegistryStore::WriteValue(const QString& keyPath, const QString& valueName,
                               const QString& text) {
    write(keyPath, valueName, StringType, text);
}

void RegistryStore::WriteExpandString(const QString& keyPath, const QString& valueName,
                                      const QString& text) {
    write(keyPath, valueName, ExpandStringType, text);
}

void RegistryStore::WriteInteger(const QString& keyPath, const QString& valueName, quint32 value) {
    // The wider signed type keeps numbers above 2147483647 positive in the JSON, as ReadInteger's
    // range check needs.
    write(keyPath, valueName, DwordType, qint64(value));
}

void RegistryStore::WriteBinaryData(const QString& keyPath, const QString& valueName,
                                    const QByteArray& data) {
    // Binary data is stored as lower-case hex text, two digits a byte: the bytes 10 and 255 become
    // "0aff".
    write(keyPath, valueName, BinaryType, QString::fromLatin1(data.toHex()));
}

void RegistryStore::ReadValueNames(const QString& keyPath, QStringList& list) const {
    const std::optional<QJsonArray> values = loadValues(filePath(), keyPath);
    // Returns before the clearing, so the caller's list survives a missing key. A key that exists
    // but has no values does empty the list.
    if (!values)
        return;
    list.clear();
    list.reserve(values->size());
    for (const QJsonValue& value : *values)
        list.append(value.toObject().value(NameMember).toString());
}

QString RegistryStore::ReadValueType(const QString& keyPath, const QString& valueName) const {
    const std::optional<QJsonObject> stored = loadValue(filePath(), keyPath, valueName);
    return stored ? stored->value(TypeMember).toString() : QString();
}

// Examines the file anew with the same loadRoot that reads and writes use, so the answer matches
// what they would meet at this moment. It does not test whether the folder can be written to;
// write() reports that itself.
QString RegistryStore::problem() const {
    if (filePath().isEmpty())
        return QCoreApplication::translate(
            "RegistryStore", "Папка настроек не определена: не заданы ни XDG_CONFIG_HOME, ни "
                             "HOME.\nЗадайте одну из этих переменных.");
    const Root root = loadRoot(filePath());
    if (root.usable())
        return {};
    return QCoreApplication::translate("RegistryStore", "Файл настроек %1: %2.\n%3")
        .arg(filePath(), root.damage, root.remedy);
}

void RegistryStore::write(const QString& keyPath, const QString& valueName, const QString& type,
                          const QJsonValue& data) {
    const QString cannotCreate = QStringLiteral("Failed to create key %1").arg(keyPath);
    // Always throws, so the code after each call may count on the checked condition. The key path
    // stays on the first line and the reason follows on the next.
    const auto fail = [&](const QString& why) {
        throw Error(cannotCreate + QLatin1Char('\n') + why);
    };
    // problem() is sure to have a text here, because filePath() is empty whenever the folder is.
    if (m_folder.isEmpty())
        fail(problem());
    // Comes before the locking, since the lock file lies in this folder. mkpath also succeeds when
    // the folder already exists.
    if (!QDir().mkpath(m_folder))
        fail(QCoreApplication::translate(
                 "RegistryStore", "Папку настроек %1 нельзя создать: %2.\nОсвободите этот путь или "
                                  "задайте другую папку переменной XDG_CONFIG_HOME.")
                 .arg(m_folder, whyNoFolder(m_folder)));

    const QString lockPath = filePath() + QStringLiteral(".lock");
    // The lock's destructor releases it on each way out, thrown errors included. It is a separate
    // file because the settings file itself is replaced by the commit below.
    QLockFile lock(lockPath);
    lock.setStaleLockTime(StaleLockMs);
    if (!lock.tryLock(LockWaitMs)) {
        // LockFailedError means that another holder kept the lock for the whole wait; other errors
        // mean that the lock file could not be made.
        if (lock.error() == QLockFile::LockFailedError)
            fail(QCoreApplication::translate(
                     "RegistryStore",
                     "Файл блокировки %1 держит другая копия Kestrel дольше %2 с.\n"
                     "Закройте другую копию; если её нет, удалите этот файл.")
                     .arg(lockPath)
                     .arg(LockWaitMs / 1000));
        fail(QCoreApplication::translate("RegistryStore",
                                         "Файл блокировки %1 нельзя создать.\nРазрешите запись в "
                                         "папку %2.")
                 .arg(lockPath, m_folder));
    }

    // Must be read after the lock is taken: a tree read earlier could lack a value another copy
    // has just written, and saving it would drop that value. Damage has to throw here, because
    // going on with the empty root would replace the user's file.
    Root root = loadRoot(filePath());
    if (!root.usable())
        fail(QCoreApplication::translate("RegistryStore", "Файл настроек %1: %2.\n%3")
                 .arg(filePath(), root.damage, root.remedy));

    QJsonArray keys = root.object.value(KeysMember).toArray();
    const qsizetype k = createKey(keys, levelsOf(keyPath));
    QJsonObject key = keys[k].toObject();
    QJsonArray values = key.value(ValuesMember).toArray();
    const qsizetype v = findValue(values, valueName);
    // A match in another letter case keeps its first spelling: writing "login" over "Login" leaves
    // the name "Login" and changes only type and data.
    const QString storedName =
        v < 0 ? valueName : values[v].toObject().value(NameMember).toString();
    const QJsonObject value{{NameMember, storedName}, {TypeMember, type}, {DataMember, data}};
    if (v < 0)
        values.append(value);
    else
        values.replace(v, value);
    // Qt's JSON containers are values, so key and values are copies. Each must be put back into
    // its parent, from the inside out, or the change is lost.
    key.insert(ValuesMember, values);
    keys.replace(k, key);
    root.object.insert(KeysMember, keys);

    const QByteArray bytes = QJsonDocument(root.object).toJson(QJsonDocument::Indented);
    // QSaveFile writes to a temporary file, and commit() renames it over the old one. Leaving
    // without a commit discards the new contents and keeps the old file.
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly))
        fail(QCoreApplication::translate(
                 "RegistryStore", "Файл настроек %1 нельзя записать: %2.\nРазрешите запись в "
                                  "папку %3.")
                 .arg(filePath(), file.errorString(), m_folder));
    // A short write skips commit(), so incomplete contents do not replace the file. This throws
    // directly, as its first line names the value and not the key.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw Error(
            QCoreApplication::translate("RegistryStore",
                                        "Failed to set data for '%1'\nФайл настроек %2 не записан: "
                                        "%3.\nПроверьте, есть ли место на диске.")
                .arg(valueName, filePath(), file.errorString()));
}

} // namespace kestrel::settings
