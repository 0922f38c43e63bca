#pragma once

#include <QString>

namespace kestrel::settings {

// The longest value readProfileString gives; a longer value is cut there.
inline constexpr qsizetype MaxProfileStringLength = 2047;

// Reads the value of key in section of the INI file filePath, by the rules of the Windows
// profile-string function:
// - a section starts at a line "[name]"; a key line is "name=value"; blanks (spaces, tabs) around
//   section names, key names and values are dropped; lines starting with ";" are comments;
// - section and key names match without regard to ASCII letter case; only the first section of
//   that name is searched, and the first key of that name in it counts;
// - a value enclosed in a matching pair of single or double quotation marks comes without them;
// - the value is cut to its first MaxProfileStringLength characters.
// The file is read as bytes: with a byte-order mark, in the encoding it names; otherwise as UTF-8,
// and as Latin-1 when it is not valid UTF-8. The file is never created or changed; only a regular
// file (or a link to one) of at most MaxProfileFileBytes is read, so a named pipe or a device in
// its place never blocks or floods the reading.
// Gives defaultValue, unchanged, when the file cannot be read, is no such file, or has no such
// section or key (a key line without "=" counts as no key). Throws nothing.
QString readProfileString(const QString& filePath, const QString& section, const QString& key,
                          const QString& defaultValue);

// The largest INI file read; a larger one gives the default.
inline constexpr qint64 MaxProfileFileBytes = 1024 * 1024;

// readProfileString's rules applied to the file's contents, as bytes.
QString profileStringOf(const QByteArray& contents, const QString& section, const QString& key,
                        const QString& defaultValue);

// The password stored for the automatic connection: key Password of section Security of
// kestrel.ini in programFolder (with or without a trailing separator); empty when there is none.
QString storedPassword(const QString& programFolder);

} // namespace kestrel::settings
