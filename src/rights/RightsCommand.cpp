#include "rights/RightsCommand.h"

#include "core/Error.h"
#include "db/Database.h"
#include "db/Transaction.h"
#include "rights/RightsDiff.h"
#include "rights/RightsReader.h"
#include "rights/RightsScript.h"
#include "settings/RegistryStore.h"
#include "settings/StoredPassword.h"

#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kestrel::rights {

namespace {

RightSet rightsOf(const QString& path, const CommandLogin& login, const QString& grantee) {
    db::Database database;
    database.setDatabaseName(path);
    database.setLogin(login.user, login.password);
    database.setConnected(true);
    RightSet set;
    {
        // One snapshot: every record read as of one moment.
        db::Transaction transaction(database);
        transaction.setActive(true);
        set = readRights(database, transaction);
        transaction.rollback();
    }
    database.setConnected(false);
    return grantee.isEmpty() ? set : set.ofGrantee(grantee);
}

// Writes text whole, or throws Error with the system's reason (a full disk, a closed pipe), so
// that a script cut short never ends with status 0.
void write(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) != size_t(bytes.size()) ||
        std::fflush(stream) != 0)
        throw Error(QStringLiteral("Could not write to %1: %2")
                        .arg(stream == stdout ? QStringLiteral("standard output")
                                              : QStringLiteral("standard error"),
                             QString::fromLocal8Bit(std::strerror(errno))));
}

// A failure's text on one line, as the command's errors are: its lines (the client library's
// come broken by CR LF) trimmed and joined by "; ", blank ones left out.
QString oneLine(const QString& message) {
    QStringList lines;
    for (const QString& line : message.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines << trimmed;
    }
    return lines.join(QStringLiteral("; "));
}

// The folder of the running program, where kestrel.ini may stand beside it.
QString programFolder() {
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

} // namespace

CommandLogin commandLogin(const QProcessEnvironment& environment, const QString& programFolder,
                          const QString& settingsFolder) {
    CommandLogin login;
    login.user = environment.value(QStringLiteral("ISC_USER"));
    if (login.user.isEmpty())
        throw Error(QStringLiteral(
            "No login: set ISC_USER to the user name, and ISC_PASSWORD to its password (or keep "
            "the password in kestrel.ini, section Security, key Password, readable only by you)."));
    login.password = environment.value(QStringLiteral("ISC_PASSWORD"));
    if (login.password.isEmpty()) {
        const settings::StoredPassword stored =
            settings::readStoredPassword(programFolder, settingsFolder);
        login.password = stored.password;
        if (!stored.refusedFile.isEmpty())
            login.warning = settings::refusedPasswordMessage(stored.refusedFile);
    }
    return login;
}

int runRightsCommand(const RightsRequest& request, const QString& program) {
    try {
        const CommandLogin login =
            commandLogin(QProcessEnvironment::systemEnvironment(), programFolder(),
                         settings::RegistryStore().folder());
        if (!login.warning.isEmpty())
            write(stderr, program + QStringLiteral(": ") + login.warning + u'\n');
        if (request.action == RightsRequest::Action::Extract) {
            write(stdout, extractScript(rightsOf(request.databases.at(0), login, request.grantee)));
            return 0;
        }
        const RightSet reference = rightsOf(request.databases.at(0), login, request.grantee);
        const RightSet target = rightsOf(request.databases.at(1), login, request.grantee);
        const QStringList statements = differenceStatements(reference, target);
        if (statements.isEmpty())
            return 0;
        write(stdout, scriptOf(statements, target.dialect));
        return 1;
    } catch (const std::exception& error) {
        const QByteArray message =
            (program + QStringLiteral(": ") + oneLine(messageOf(error)) + u'\n').toLocal8Bit();
        std::fputs(message.constData(), stderr);
        return 2;
    }
}

} // namespace kestrel::rights
