#pragma once

#include <QString>
#include <QStringList>

namespace kestrel::settings {

// The file name of the stored password, in each place it is looked for.
inline constexpr const char* StoredPasswordFileName = "kestrel.ini";

// The files looked at for the password of the automatic connection, in this order: kestrel.ini
// in programFolder, then kestrel.ini in settingsFolder (the per-user settings folder,
// $XDG_CONFIG_HOME/Quillon/Kestrel). An empty folder gives no entry.
QStringList storedPasswordFiles(const QString& programFolder, const QString& settingsFolder);

// True when the file's permission bits give its group or other users any access (ssh's rule
// for a private key: mode & 077). False for a file that does not exist.
bool openToOthers(const QString& filePath);

// What the places of storedPasswordFiles hold.
struct StoredPassword {
    QString password;    // the password to connect with; empty when there is none to use
    QString file;        // the file it comes from; empty when none
    QString refusedFile; // the file whose password was not used because it is openToOthers
};

// Reads key Password of section Security (readProfileString) from each file of
// storedPasswordFiles in turn; the first one that holds a non-empty password decides. When that
// file is openToOthers its password is not used: the result has no password and names the file
// in refusedFile, and the later places are not looked at. A file that is missing, unreadable
// or holds no password is passed over, whatever its permissions. Never creates or changes a
// file; throws nothing.
StoredPassword readStoredPassword(const QString& programFolder, const QString& settingsFolder);

// The message that says the password in filePath was not used, and the command that mends it
// ("chmod 600 ..." with the path quoted for the shell where it needs it).
QString refusedPasswordMessage(const QString& filePath);

} // namespace kestrel::settings
