/*
 * Brings target databases in line with reference rights, or only plans how to. runTarget() takes
 * one database from connecting to the result: it reads the rights, fits the reference to that
 * target, derives the statements, checks them against the access list rule and, when asked, runs
 * and commits them in the same transaction. forEachTarget() spreads such work over threads and
 * hands the outcomes to the calling thread in index order. The last two functions find a free file
 * name for a plan and write its text to disk.
 */
#include "rights/RightsTargets.h"

#include "core/Error.h"
#include "db/Database.h"
#include "db/ServerCalls.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "editor/AccessListGuard.h"
#include "rights/RightsDiff.h"
#include "rights/RightsReader.h"

#include <QElapsedTimer>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrel::rights {

namespace {

// RDB$OBJECT_TYPE of an object kind, as ObjectOwners keys it; -1 for the DDL privileges.
int objectType(ObjectKind kind) {
    // Must mirror objectKindOf in RightsReader.cpp, which decides the codes the owners are looked
    // up by: if Generator gave 15 here, a sequence would be sought among the functions.
    switch (kind) {
    case ObjectKind::Relation:
        return 0;
    case ObjectKind::Procedure:
        return 5;
    case ObjectKind::Exception:
        return 7;
    case ObjectKind::Role:
        return 13;
    case ObjectKind::Generator:
        return 14;
    case ObjectKind::Function:
        return 15;
    case ObjectKind::Package:
        return 18;
    case ObjectKind::Ddl:
        return -1;
    }
    return -1;
}

// Whether the reader leaves `right` out of what it reads of a database with these owners, by
// readRights's rules: a right on a system object (but a role's membership), an owner's own
// right on the object (grantee, grantor and owner one user).
bool leftOutByReader(const Right& right, const ObjectOwners& owners) {
    if (right.objectKind == ObjectKind::Ddl || right.objectKind == ObjectKind::Role)
        return false;
    const auto owner = owners.constFind({objectType(right.objectKind), right.object});
    // An object the target does not have gives no ground for leaving the right out, so it stays in
    // the reference.
    if (owner == owners.cend())
        return false;
    return owner->system || (right.granteeKind == GranteeKind::User &&
                             right.grantee == owner->name && right.grantor == owner->name);
}

// Fits the file's rights to one target, taking login and dialect from it. Rights the reader skips
// are erased, because they cannot appear in the target's set: an owner's own right listed in the
// file would look missing on each run and be granted again. An empty `grantee` means all grantees.
RightSet fileReference(const RightsFile& file, const RightSet& target, const ObjectOwners& owners,
                       const QString& grantee) {
    RightSet reference = referenceOf(file, target.login);
    reference.dialect = target.dialect;
    std::erase_if(reference.rights,
                  [&](const Right& right) { return leftOutByReader(right, owners); });
    return grantee.isEmpty() ? reference : reference.ofGrantee(grantee);
}

// The rule's record of a right (AccessRecord).
editor::AccessRecord accessRecordOf(const Right& right) {
    // A kind the rule does not know is treated as a user.
    editor::GranteeKind kind = editor::GranteeKind::User;
    if (const auto known = editor::granteeKindOfType(int(right.granteeKind)))
        kind = *known;
    return {kind, right.grantee, right.column};
}

// Refuses a plan that changes the rights of a table or view whose rights, once applied, the
// access list rule refuses (editor::accessListFault), on a server that has the fault.
void checkAccessLists(db::Database& connection, db::Transaction& transaction,
                      const RightSet& reference, const RightSet& target) {
    // The ordered map makes the tables come up by name, so with several faults the same one is
    // reported each time. The pointers refer into the two sets, which must stay unchanged
    // meanwhile.
    std::map<QString, std::vector<const Right*>> wanted;
    for (const Right& right : reference.rights)
        if (right.objectKind == ObjectKind::Relation)
            wanted[right.object].push_back(&right);
    std::map<QString, std::vector<const Right*>> present;
    for (const Right& right : target.rights)
        if (right.objectKind == ObjectKind::Relation)
            present[right.object].push_back(&right);
    // Stays empty until a table has both a fault and a change, so the server's version is asked
    // for once at most, and not at all for most plans that are in order.
    std::optional<bool> faultyServer;
    for (const auto& [object, rights] : wanted) {
        std::vector<editor::AccessRecord> records;
        for (const Right* right : rights)
            records.push_back(accessRecordOf(*right));
        const std::optional<editor::AccessListFault> fault =
            editor::accessListFault(object, records);
        if (!fault)
            continue;
        // operator[] gives an empty list for a table without rights at present, which then counts
        // as changed.
        const std::vector<const Right*>& had = present[object];
        // Compares the lists pair by pair in the order of their sets; lists of different length
        // are unequal. A table whose rights stay as they are is let through even with a fault,
        // since the plan does not touch it.
        const bool same = std::equal(rights.begin(), rights.end(), had.begin(), had.end(),
                                     [](const Right* a, const Right* b) {
                                         return a->key() == b->key() && a->sameValues(*b);
                                     });
        if (same)
            continue;
        if (!faultyServer)
            faultyServer = editor::serverHasBadAcl(editor::engineVersion(connection, transaction));
        if (*faultyServer)
            throw Error(editor::accessListRefusal(*fault));
    }
}

// A failure's text on one line, as the command's errors are: its lines (the client library's
// come broken by CR LF) trimmed and joined by "; ", blank ones left out.
QString oneLine(const QString& text) {
    QStringList lines;
    for (const QString& line : text.split(u'\n')) {
        // trimmed() also removes the CR left by splitting at LF: "a\r\n\r\nb" becomes "a; b".
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines << trimmed;
    }
    return lines.join(QStringLiteral("; "));
}

} // namespace

TargetOutcome runTarget(const Reference& reference, const QString& database,
                        const TargetLogin& login, const QString& grantee, bool apply,
                        const std::function<void(const QString&)>& sending) {
    TargetOutcome outcome;
    outcome.database = database;
    QElapsedTimer timer;
    timer.start();
    // A std::exception from here on, a refused connection included, ends up in outcome.error and
    // is not passed to the caller, so one failing target does not stop the others.
    try {
        db::Database connection;
        connection.setDatabaseName(database);
        connection.setLogin(login.user, login.password);
        connection.setConnected(true);
        {
            // One transaction: the rights read, then the plan sent, as of one snapshot.
            db::Transaction transaction(connection);
            transaction.setActive(true);
            try {
                ObjectOwners owners;
                RightSet target = readRights(connection, transaction, &owners);
                outcome.dialect = target.dialect;
                RightSet wanted;
                // The file is fitted to this target, but a reference database's set is used as it
                // stands, so it must already be narrowed to `grantee` when one is given.
                if (reference.file.valid())
                    wanted = fileReference(reference.file.get(), target, owners, grantee);
                else
                    wanted = *reference.database;
                // Both sides must be narrowed alike; otherwise the other grantees' rights would
                // stand in the target alone and look surplus.
                if (!grantee.isEmpty())
                    target = target.ofGrantee(grantee);
                outcome.statements = differenceStatements(wanted, target);
                // Done before anything is sent, and also when only planning. A refusal leaves the
                // statements in the outcome beside the error.
                if (!outcome.statements.isEmpty())
                    checkAccessLists(connection, transaction, wanted, target);
                if (apply && !outcome.statements.isEmpty()) {
                    int number = 0;
                    for (const QString& text : std::as_const(outcome.statements)) {
                        ++number;
                        // Called before the statement runs, so a statement that is then refused
                        // has already been announced.
                        if (sending)
                            sending(text);
                        db::Statement statement(connection, transaction);
                        statement.setDialect(target.dialect >= 3 ? 3 : 1);
                        statement.sql() << text;
                        try {
                            statement.execImmediate();
                        } catch (const std::exception& error) {
                            // The text and the server's message go into one arg() call: with two
                            // calls, a "%4" inside a quoted name would be taken for the message's
                            // place.
                            throw Error(QStringLiteral("statement %1 of %2 (%3) refused: %4")
                                            .arg(number)
                                            .arg(outcome.statements.size())
                                            .arg(text, messageOf(error)));
                        }
                    }
                    // The single commit comes after the last statement, so the plan is applied as
                    // a whole: if statement 3 of 5 is refused, the first two are rolled back.
                    transaction.commit();
                    outcome.applied = true;
                }
            } catch (...) {
                if (transaction.active()) {
                    try {
                        transaction.rollback();
                    } catch (const std::exception&) {
                        // The failure before it is the one to tell; the server drops the
                        // transaction with the connection.
                    }
                }
                throw;
            }
            // Still active when only planning or when there was nothing to change; the reads need
            // no commit.
            if (transaction.active())
                transaction.rollback();
        }
        // Comes after the inner block, so the transaction object built on this connection is gone
        // before the connection closes.
        connection.setConnected(false);
    } catch (const std::exception& error) {
        outcome.error = oneLine(messageOf(error));
        // `applied` is set right after the commit, so an error that comes later, as on
        // disconnecting, does not get this addition.
        if (apply && !outcome.applied)
            outcome.error += QStringLiteral("; nothing was changed");
    }
    outcome.seconds = double(timer.nsecsElapsed()) / 1e9;
    return outcome;
}

void forEachTarget(int count, int parallel, const std::function<TargetOutcome(int)>& work,
                   const std::function<void(int, const TargetOutcome&)>& done) {
    std::mutex mutex;
    std::condition_variable ready;
    // One slot per target, filled in whatever order the threads finish and guarded by the mutex.
    std::vector<std::optional<TargetOutcome>> outcomes(std::size_t(std::max(count, 0)));
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    // Never more threads than targets: parallel 8 with count 3 starts 3, parallel 0 starts 1. The
    // inner max keeps clamp's upper bound from falling below its lower one when count is 0; the
    // loop then starts none.
    const int started = std::clamp(parallel, 1, std::max(count, 1));
    for (int t = 0; t < started && t < count; ++t)
        threads.emplace_back([&] {
            const db::OwnThreadCalls own;
            for (int i = next++; i < count; i = next++) {
                // Runs without the lock, so targets proceed side by side. `work` must not throw:
                // an exception leaving a thread's function ends the program.
                TargetOutcome outcome = work(i);
                {
                    const std::lock_guard lock(mutex);
                    outcomes[std::size_t(i)] = std::move(outcome);
                }
                ready.notify_all();
            }
        });
    std::exception_ptr failure;
    for (int i = 0; i < count && !failure; ++i) {
        std::unique_lock lock(mutex);
        // Waits for slot i even when later ones are full, so `done` sees 0, 1, 2 although 2 may
        // have finished first. The predicate also covers a slot filled before the wait began.
        ready.wait(lock, [&] { return outcomes[std::size_t(i)].has_value(); });
        const TargetOutcome outcome = std::move(*outcomes[std::size_t(i)]);
        // Released before `done`, so that a slow report does not keep the threads from storing
        // their outcomes.
        lock.unlock();
        try {
            done(i, outcome);
        } catch (...) {
            // Kept for later, not thrown here: destroying threads that have not been joined would
            // end the program.
            failure = std::current_exception();
            next = count; // no more targets started
        }
    }
    // Targets already under way are finished even after a failure, but their outcomes no longer
    // reach `done`.
    for (std::thread& thread : threads)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

QString planFileName(const QString& database, const QStringList& taken) {
    QString stem;
    for (const QChar c : database) {
        const bool kept = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                          (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'_';
        // "srv:/db/a b.fdb" becomes "srv__db_a_b.fdb", and the plan's name "srv__db_a_b.fdb.sql".
        stem += kept ? c : u'_';
    }
    // A leading dot would make the file a hidden one.
    if (stem.startsWith(u'.'))
        stem[0] = u'_';
    // The characters kept are all ASCII, so this is also at most 120 bytes, leaving room for the
    // counter and suffix within the usual limit of 255.
    stem = stem.left(120);
    if (stem.isEmpty())
        stem = QStringLiteral("database");
    QString name = stem + QStringLiteral(".sql");
    // Case is ignored because some file systems take A.sql and a.sql for one file. With a.sql and
    // a-2.sql taken, the stem "a" gives a-3.sql. The caller must add the result to `taken` itself.
    for (int n = 2; taken.contains(name, Qt::CaseInsensitive); ++n)
        name = stem + QStringLiteral("-%1.sql").arg(n);
    return name;
}

void writePlanFile(const QString& path, const QString& text) {
    const QByteArray name = path.toLocal8Bit();
    const auto failure = [&](int code) {
        return Error(QStringLiteral("The plan cannot be written to %1: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(code))));
    };
    // Not followed when a link, and no wait on a named pipe.
    const int fd =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        throw failure(errno);
    struct stat info {};
    // Asked of the open descriptor and not of the path, so the file checked is the one written to.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw Error(
            QStringLiteral("The plan cannot be written to %1: it is not a regular file").arg(path));
    }
    const QByteArray bytes = text.toUtf8();
    qsizetype written = 0;
    int code = 0;
    // The old content is cut only now, after the check above, which is why the open has no
    // O_TRUNC.
    if (::ftruncate(fd, 0) != 0)
        code = errno;
    while (code == 0 && written < bytes.size()) {
        // write() may take fewer bytes than offered, so the loop goes on from `written`; a call
        // interrupted by a signal is simply repeated.
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            code = errno;
            break;
        }
        written += n;
    }
    // Closed on failure too, so the descriptor is not leaked. close() can report an error of an
    // earlier write, so its result counts, unless a first error is already noted.
    if (::close(fd) != 0 && code == 0)
        code = errno;
    if (code != 0)
        throw failure(code);
}

} // namespace kestrel::rights
