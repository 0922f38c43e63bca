#pragma once

#include "settings/RegistryStore.h"

#include <QString>
#include <QStringList>

namespace kestrel::settings {

// The settings key of the connect dialog and its history keys.
inline const QString RegPath = QStringLiteral("Software\\Quillon\\Kestrel");
inline const QString ISC4sKey = RegPath + QStringLiteral("\\ISC4s");
inline const QString DBsKey = RegPath + QStringLiteral("\\DBs");
inline const QString LoginsKey = RegPath + QStringLiteral("\\Logins");

// What the dialog shows when nothing has been saved yet.
inline const QString DefaultISC4Path =
    QStringLiteral("IB_SERVER:c:\\program files\\interbase corp\\interbase\\isc4.gdb");
inline const QString DefaultDBPath = QStringLiteral("IB_SERVER:\\PATH\\DATABASE.GDB");
inline const QString DefaultLogin = QStringLiteral("SYSDBA");

// The connect dialog's remembered fields: the three texts and their history lists.
struct ConnectionFields {
    QString isc4Path;
    QString dbPath;
    QString login;
    QStringList isc4s;
    QStringList dbs;
    QStringList logins;
};

// How long an attach over TCP waits for the server, in seconds: the DWORD value ConnectTimeout
// under RegPath, written by the administrator (the program never writes it). Missing, of another
// type or outside 1 to 3600: DefaultConnectTimeout (connectionSettingsProblem tells of such a
// value). Throws nothing.
inline constexpr quint32 DefaultConnectTimeout = 30;
quint32 connectTimeout(const RegistryStore& store);

// Fills fields from the store, in this order: isc4Path, dbPath, login (each the saved text, or
// its default when none is saved or the saved value is of another type than a string), then
// isc4s, dbs, logins (each replaced by its history key's entries, or left as it was when that
// key does not exist). A value of the wrong type is told by connectionSettingsProblem, not
// here; this throws nothing.
void loadConnectionSettings(const RegistryStore& store, ConnectionFields& fields);

// What keeps the saved texts ISC4Path, DBPath and Login from being read, and ConnectTimeout from
// being used, for the user: empty when each text is a string or missing and ConnectTimeout a
// DWORD of 1 to 3600 or missing (or the store cannot be read at all, which a write reports).
// Otherwise, for the texts: the first line is "Invalid data type for '<name>'" (every such
// value named, in that order), the next the file's path and each value's stored type, the last
// what to do; then, after a blank line, for ConnectTimeout: "Invalid data type for
// 'ConnectTimeout'" (another type, or data no DWORD holds) or "Invalid value for
// 'ConnectTimeout'" (outside 1 to 3600), the file's path with what the value is and should be,
// and what to do and that DefaultConnectTimeout is used meanwhile. Throws nothing.
QString connectionSettingsProblem(const RegistryStore& store);

// Writes, in this order: ISC4Path, DBPath and Login under RegPath; then isc4Path, dbPath and login
// as one (empty) history entry each in ISC4s, DBs and Logins. The history lists of fields are not
// used. A failing write throws its kestrel::Error and ends the saving: the writes before it stay
// made, the later ones are not made.
void saveConnectionSettings(RegistryStore& store, const ConnectionFields& fields);

} // namespace kestrel::settings
