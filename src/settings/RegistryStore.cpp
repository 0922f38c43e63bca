#include "settings/RegistryStore.h"
#include "core/AsciiCase.h"

#include "core/Error.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <optional>

namespace kestrel::settings {

namespace {

// The file holds {"keys": [{"path": "A\\B", "values": [{"name": ..., "type": ..., "data": ...}]}]}
// with keys and values in the order of first writing.
const QString FileName = QStringLiteral("settings.json");
const QString KeysMember = QStringLiteral("keys");
const QString PathMember = QStringLiteral("path");
const QString ValuesMember = QStringLiteral("values");
const QString NameMember = QStringLiteral("name");
const QString TypeMember = QStringLiteral("type");
const QString DataMember = QStringLiteral("data");

const QString StringType = QStringLiteral("REG_SZ");
const QString ExpandStringType = QStringLiteral("REG_EXPAND_SZ");
const QString DwordType = QStringLiteral("REG_DWORD");
const QString BinaryType = QStringLiteral("REG_BINARY");

// A lock is held for one read-modify-write, a few milliseconds. One left by a crashed copy is
// broken at once when its process is gone; one left empty (the copy died between creating and
// filling it) only by age, after StaleLockMs.
constexpr int StaleLockMs = 5000;
constexpr int LockWaitMs = 15000;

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

// The store's root object: empty when there is no file yet (or an empty one); nothing when the
// file cannot be read or is not a settings tree.
std::optional<QJsonObject> loadRoot(const QString& filePath) {
    if (filePath.isEmpty())
        return std::nullopt;
    QFile file(filePath);
    if (!file.exists())
        return QJsonObject();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    if (bytes.isEmpty())
        return QJsonObject();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject() ||
        !isSettingsTree(document.object()))
        return std::nullopt;
    return document.object();
}

qsizetype findKey(const QJsonArray& keys, const QStringList& levels) {
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (samePath(levelsOf(keys[i].toObject().value(PathMember).toString()), levels))
            return i;
    }
    return -1;
}

qsizetype findValue(const QJsonArray& values, const QString& valueName) {
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (sameIgnoringAsciiCase(values[i].toObject().value(NameMember).toString(), valueName))
            return i;
    }
    return -1;
}

// The values of keyPath, or nothing when the store cannot be read or has no such key.
std::optional<QJsonArray> loadValues(const QString& filePath, const QString& keyPath) {
    const std::optional<QJsonObject> root = loadRoot(filePath);
    if (!root)
        return std::nullopt;
    const QJsonArray keys = root->value(KeysMember).toArray();
    const qsizetype k = findKey(keys, levelsOf(keyPath));
    if (k < 0)
        return std::nullopt;
    return keys[k].toObject().value(ValuesMember).toArray();
}

// Finds keyPath level by level, adding the missing levels; gives its index in keys.
qsizetype createKey(QJsonArray& keys, const QStringList& levels) {
    QStringList stored;
    qsizetype index = -1;
    for (qsizetype n = levels.isEmpty() ? 0 : 1; n <= levels.size(); ++n) {
        const QStringList prefix = levels.first(n);
        index = findKey(keys, prefix);
        if (index >= 0) {
            stored = levelsOf(keys[index].toObject().value(PathMember).toString());
            continue;
        }
        if (n > 0)
            stored.append(levels[n - 1]);
        keys.append(QJsonObject{{PathMember, stored.join(u'\\')}, {ValuesMember, QJsonArray()}});
        index = keys.size() - 1;
    }
    return index;
}

} // namespace

RegistryStore::RegistryStore() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!config.isEmpty())
        m_folder = config + QStringLiteral("/Quillon/Kestrel");
}

RegistryStore::RegistryStore(const QString& folder) : m_folder(folder) {}

QString RegistryStore::filePath() const {
    return m_folder.isEmpty() ? QString() : QDir(m_folder).filePath(FileName);
}

QString RegistryStore::ReadValue(const QString& keyPath, const QString& valueName,
                                 const QString& defaultValue) const {
    const std::optional<QJsonArray> values = loadValues(filePath(), keyPath);
    if (!values)
        return defaultValue;
    const qsizetype v = findValue(*values, valueName);
    if (v < 0)
        return defaultValue;
    const QJsonObject value = (*values)[v].toObject();
    const QJsonValue data = value.value(DataMember);
    if (data.isUndefined() || data.isNull() || (data.isString() && data.toString().isEmpty()))
        return QString();
    const QString type = value.value(TypeMember).toString();
    if (type != StringType && type != ExpandStringType)
        throw Error(QStringLiteral("Invalid data type for '%1'").arg(valueName));
    const QString text = data.toString();
    return text.left(text.indexOf(QChar(0)));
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
    write(keyPath, valueName, DwordType, qint64(value));
}

void RegistryStore::WriteBinaryData(const QString& keyPath, const QString& valueName,
                                    const QByteArray& data) {
    write(keyPath, valueName, BinaryType, QString::fromLatin1(data.toHex()));
}

void RegistryStore::ReadValueNames(const QString& keyPath, QStringList& list) const {
    const std::optional<QJsonArray> values = loadValues(filePath(), keyPath);
    if (!values)
        return;
    list.clear();
    list.reserve(values->size());
    for (const QJsonValue& value : *values)
        list.append(value.toObject().value(NameMember).toString());
}

void RegistryStore::write(const QString& keyPath, const QString& valueName, const QString& type,
                          const QJsonValue& data) {
    const QString cannotCreate = QStringLiteral("Failed to create key %1").arg(keyPath);
    if (m_folder.isEmpty() || !QDir().mkpath(m_folder))
        throw Error(cannotCreate);

    QLockFile lock(filePath() + QStringLiteral(".lock"));
    lock.setStaleLockTime(StaleLockMs);
    if (!lock.tryLock(LockWaitMs))
        throw Error(cannotCreate);

    std::optional<QJsonObject> root = loadRoot(filePath());
    if (!root)
        throw Error(cannotCreate);

    QJsonArray keys = root->value(KeysMember).toArray();
    const qsizetype k = createKey(keys, levelsOf(keyPath));
    QJsonObject key = keys[k].toObject();
    QJsonArray values = key.value(ValuesMember).toArray();
    const qsizetype v = findValue(values, valueName);
    const QString storedName =
        v < 0 ? valueName : values[v].toObject().value(NameMember).toString();
    const QJsonObject value{{NameMember, storedName}, {TypeMember, type}, {DataMember, data}};
    if (v < 0)
        values.append(value);
    else
        values.replace(v, value);
    key.insert(ValuesMember, values);
    keys.replace(k, key);
    root->insert(KeysMember, keys);

    const QByteArray bytes = QJsonDocument(*root).toJson(QJsonDocument::Indented);
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly))
        throw Error(cannotCreate);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("Failed to set data for '%1'").arg(valueName));
}

} // namespace kestrel::settings
