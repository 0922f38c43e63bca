#include "rights/RightsCommand.h"

#include "core/Error.h"
#include "db/Database.h"
#include "db/ServerCalls.h"
#include "db/Transaction.h"
#include "rights/RightsReader.h"
#include "rights/RightsScript.h"
#include "rights/RightsTargets.h"
#include "settings/RegistryStore.h"
#include "settings/StoredPassword.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <future>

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
        // The transaction ends, and its object goes with the block, before the connection is
        // closed.
        transaction.rollback();
    }
    database.setConnected(false);
    // The filter works on the set already read, so naming a grantee does not shorten the reading.
    return grantee.isEmpty() ? set : set.ofGrantee(grantee);
}

// Writes text whole, or throws Error with the system's reason (a full disk, a closed pipe), so
// that a script cut short never ends with status 0.
void write(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    errno = 0;
    // fwrite may only fill the stream's buffer; the flush brings a full disk to light here, while
    // the exit status can still change.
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

// At most this many targets are worked on at once: enough to overlap their round trips and
// waits, few enough not to crowd one server.
constexpr int ParallelTargets = 4;

bool isRightsFile(const QString& reference) {
    return reference.endsWith(QLatin1String(".sql"), Qt::CaseInsensitive);
}

QString statementCount(qsizetype count) {
    return count == 1 ? QStringLiteral("1 statement") : QStringLiteral("%1 statements").arg(count);
}

QString seconds(double value) {
    return QString::number(value, 'f', 2) + QStringLiteral(" s");
}

// One target of several (or with --output): its line, and its plan into a file of its own.
// Gives the target's exit status: 0 equal or applied, 1 differs, 2 an error.
int report(const TargetOutcome& outcome, bool apply, const QString& planFile) {
    QString line = outcome.database + QStringLiteral(": ");
    int status = 0;
    if (!outcome.error.isEmpty()) {
        line += QStringLiteral("error: ") + outcome.error;
        status = 2;
    } else if (outcome.statements.isEmpty()) {
        line += apply ? QStringLiteral("equal, nothing to do") : QStringLiteral("equal");
    } else {
        line += statementCount(outcome.statements.size()) +
                (apply ? QStringLiteral(" applied") : QString());
        status = apply ? 0 : 1;
    }
    if (!planFile.isEmpty() && outcome.error.isEmpty()) {
        try {
            writePlanFile(planFile, outcome.statements.isEmpty()
                                        ? QString()
                                        : scriptOf(outcome.statements, outcome.dialect));
        } catch (const std::exception& error) {
            line += QStringLiteral("; ") + messageOf(error);
            status = 2;
        }
    }
    write(stdout, line + QStringLiteral(" (") + seconds(outcome.seconds) + QStringLiteral(")\n"));
    return status;
}

int runTargets(const RightsRequest& request, const Reference& reference, const TargetLogin& login) {
    const QStringList targets = request.databases.mid(1);
    const bool apply = request.action == RightsRequest::Action::Apply && !request.dryRun;
    if (targets.size() == 1 && request.outputFolder.isEmpty()) {
        // One target: the plan on standard output (as a script), or each statement as it goes.
        // No window waits here: the calls run in place, with no hand-over to the client thread.
        const db::OwnThreadCalls own;
        const TargetOutcome outcome = runTarget(
            reference, targets.first(), login, request.grantee, apply,
            [](const QString& statement) { write(stdout, statement + QStringLiteral(";\n")); });
        if (reference.file.valid())
            reference.file.get(); // a refused file is told as such, not as the target's error
        if (!outcome.error.isEmpty())
            throw Error(apply ? outcome.database + QStringLiteral(": ") + outcome.error
                              : outcome.error);
        if (apply) {
            write(stdout, QStringLiteral("%1: %2 (%3)\n")
                              .arg(outcome.database,
                                   outcome.statements.isEmpty()
                                       ? QStringLiteral("equal, nothing to do")
                                       : statementCount(outcome.statements.size()) +
                                             QStringLiteral(" applied"),
                                   seconds(outcome.seconds)));
            return 0;
        }
        if (outcome.statements.isEmpty())
            return 0;
        write(stdout, scriptOf(outcome.statements, outcome.dialect));
        return 1;
    }
    QStringList planFiles;
    if (!request.outputFolder.isEmpty()) {
        if (!QDir().mkpath(request.outputFolder))
            throw Error(QStringLiteral("The folder %1 cannot be made").arg(request.outputFolder));
        QStringList names;
        for (const QString& target : targets)
            names << planFileName(target, names);
        for (const QString& name : std::as_const(names))
            planFiles << QDir(request.outputFolder).filePath(name);
    }
    int worst = 0;
    forEachTarget(
        int(targets.size()), ParallelTargets,
        [&](int i) { return runTarget(reference, targets.at(i), login, request.grantee, apply); },
        [&](int i, const TargetOutcome& outcome) {
            if (i == 0 && reference.file.valid())
                reference.file.get(); // a refused file is told once, before any target's line
            worst = std::max(worst, report(outcome, apply, planFiles.value(i)));
        });
    return worst;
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
    // An empty ISC_PASSWORD counts as unset. The login may still leave here without a password,
    // since only a missing user is refused in this function.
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
        // The reference is read whole before any target is changed: a file refused, or a
        // database that cannot be read, changes nothing anywhere. A file is parsed while the
        // targets are read.
        Reference reference;
        const QString& source = request.databases.at(0);
        if (isRightsFile(source))
            reference.file =
                std::async(std::launch::async, [source] { return readRightsFile(source); }).share();
        else
            reference.database = rightsOf(source, login, request.grantee);
        return runTargets(request, reference, {login.user, login.password});
    } catch (const std::exception& error) {
        const QByteArray message =
            (program + QStringLiteral(": ") + oneLine(messageOf(error)) + u'\n').toLocal8Bit();
        std::fputs(message.constData(), stderr);
        return 2;
    }
}

} // namespace kestrel::rights
