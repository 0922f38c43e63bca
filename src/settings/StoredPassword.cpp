/*
 * Finds the password for the automatic connection in the ini files of up to two folders and
 * refuses it when the file is open to group or others. storedPasswordFiles fixes the order of the
 * search, readStoredPassword walks it and stops at the first non-empty password, and
 * refusedPasswordMessage words the refusal for the user.
 */
#include "settings/StoredPassword.h"

#include "core/ShellWord.h"
#include "settings/ProfileString.h"

#include <QDir>
#include <QFile>

namespace kestrel::settings {

QStringList storedPasswordFiles(const QString& programFolder, const QString& settingsFolder) {
    QStringList files;
    for (const QString& folder : {programFolder, settingsFolder})
        if (!folder.isEmpty())
            files << QDir(folder).filePath(QString::fromLatin1(StoredPasswordFileName));
    return files;
}

bool openToOthers(const QString& filePath) {
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Mode 0640 leaves ReadGroup in the mask and gives true; 0600 leaves nothing and gives false.
    return (QFile::permissions(filePath) & others) != 0;
}

StoredPassword readStoredPassword(const QString& programFolder, const QString& settingsFolder) {
    for (const QString& file : storedPasswordFiles(programFolder, settingsFolder)) {
        const QString password = readProfileString(file, QStringLiteral("Security"),
                                                   QStringLiteral("Password"), QString());
        if (password.isEmpty())
            continue;
        // Returning here instead of going on keeps a password from another file from silently
        // taking the refused one's place.
        if (openToOthers(file))
            return {QString(), QString(), file};
        return {password, file, QString()};
    }
    return {};
}

QString refusedPasswordMessage(const QString& filePath) {
    // Both values go into a single arg call, which replaces them in one pass, so a "%2" inside the
    // path itself stays as it is.
    return QStringLiteral("The password stored in %1 was not used: users other than its owner "
                          "have access to that file. Make it readable only by you with:\n\n"
                          "chmod 600 %2")
        .arg(filePath, shellWord(filePath));
}

} // namespace kestrel::settings
