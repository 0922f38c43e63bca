#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace kestrel::settings {

// A settings store with the rules of the Windows registry, kept in one JSON file per user.
//
// Keys are named by key paths, "\" between levels ("Software\Quillon\Kestrel\DBs"). Key path
// levels and value names compare without regard to ASCII letter case; the first spelling written
// is the one kept. A key holds at most one value per name, in the order of first writing; the
// empty name is the key's unnamed value. Value names are any text, backslashes included.
// Values are typed: string, expandable string, 32-bit integer (DWORD) and binary.
//
// Storage: <folder>/settings.json, the folder being $XDG_CONFIG_HOME/Quillon/Kestrel (by default
// ~/.config/Quillon/Kestrel). Every write takes a lock file beside it, reads the file again,
// changes it and replaces it atomically, so a crash never leaves a half-written file and two
// running copies writing at once lose no value. Nothing is held open between operations, so
// changes made by another copy are seen by the next operation.
//
// Only a regular file (or a link to one) of at most 4 MiB is read: a folder, a named pipe, a
// device or a socket in its place, a larger file, one that cannot be read, or one whose contents
// are not a settings tree (a corrupt file) reads as an empty store. A write never replaces such a
// file: it fails with "Failed to create key <keyPath>", followed on the next lines by the file's
// path, what is wrong with it and what to do (problem()), and leaves the file exactly as it was,
// for the user to mend or remove. An empty file counts as an empty store and may be written over.
class RegistryStore {
public:
    // The per-user store in $XDG_CONFIG_HOME/Quillon/Kestrel (see QStandardPaths).
    RegistryStore();
    // A store kept in the given folder; it and its parents are created at the first write.
    explicit RegistryStore(const QString& folder);

    // The folder and the file that hold the store.
    QString folder() const { return m_folder; }
    QString filePath() const;

    // The text of the value valueName of the key keyPath. Gives defaultValue when the key or
    // the value does not exist or the store cannot be read. A value with empty data gives the
    // empty text; a string is cut at its first zero character; an expandable string is given
    // unexpanded. Throws kestrel::Error "Invalid data type for '<valueName>'" for a value of any
    // other type.
    QString ReadValue(const QString& keyPath, const QString& valueName,
                      const QString& defaultValue) const;

    // The number of the 32-bit integer (DWORD) value valueName of keyPath; defaultValue when the
    // key or the value does not exist or the store cannot be read. Throws kestrel::Error
    // "Invalid data type for '<valueName>'" for a value of any other type.
    quint32 ReadInteger(const QString& keyPath, const QString& valueName,
                        quint32 defaultValue) const;

    // Writes text as the string value valueName of keyPath, creating the key and all its missing
    // levels. A value of that name in any letter case is rewritten (type and data), keeping its
    // place and spelling; otherwise the value is added at the end of the key.
    // Throws kestrel::Error "Failed to create key <keyPath>" when the folder or the file cannot
    // be created, locked, read or opened for writing, or holds a corrupt store; and
    // "Failed to set data for '<valueName>'" when the new contents cannot be stored. Either
    // first line is followed by lines (in Russian) naming the file or folder, what is wrong and
    // what the user can do. After a failure the file is as it was before the call.
    void WriteValue(const QString& keyPath, const QString& valueName, const QString& text);

    // As WriteValue, with other value types. An expandable string keeps its %NAME% references
    // unexpanded; binary data may be empty.
    void WriteExpandString(const QString& keyPath, const QString& valueName, const QString& text);
    void WriteInteger(const QString& keyPath, const QString& valueName, quint32 value);
    void WriteBinaryData(const QString& keyPath, const QString& valueName, const QByteArray& data);

    // Replaces the contents of list with the names of all values of keyPath, in the order of
    // first writing; the unnamed value comes as an empty entry. When the key does not exist or
    // the store cannot be read, the list is left as it was. Throws nothing.
    void ReadValueNames(const QString& keyPath, QStringList& list) const;

    // The type stored for the value valueName of keyPath ("REG_SZ", "REG_EXPAND_SZ",
    // "REG_DWORD", "REG_BINARY", or whatever other text a hand-edited file holds); empty when the
    // key or the value does not exist or the store cannot be read. Throws nothing.
    QString ReadValueType(const QString& keyPath, const QString& valueName) const;

    // What keeps the store's file from being read and written, for the user: "Файл настроек
    // <path>: <what is wrong>.", then on a new line what to do. Empty when the file can be used
    // (also when it does not exist yet). Throws nothing.
    QString problem() const;

private:
    void write(const QString& keyPath, const QString& valueName, const QString& type,
               const QJsonValue& data);

    QString m_folder;
};

} // namespace kestrel::settings
