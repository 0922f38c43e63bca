#pragma once

#include "rights/RightSet.h"
#include "rights/RightsFile.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <future>
#include <optional>

namespace kestrel::rights {

// What the targets of --diff and --apply are made equal to: the rights of a database, read
// once, or a rights file, made the reference of each target for that target's login
// (referenceOf), without what the reader leaves out of a database (the rights on the system's
// objects, an owner's own rights on the object: readRights), since the target's rights are read
// without them.
struct Reference {
    std::optional<RightSet> database; // already of the grantee alone, when one is asked
    // A file, read and parsed while the targets are connected and read (valid() when the
    // reference is a file); get() throws what readRightsFile threw.
    std::shared_future<RightsFile> file;
};

// What was done for one target database.
struct TargetOutcome {
    QString database;
    int dialect = 3;        // the target's: the plan is written for it
    QStringList statements; // the plan; with apply, what was sent (committed unless error)
    bool applied = false;   // the plan was sent and committed
    QString error;          // the failure, its lines joined by "; "; empty when none
    double seconds = 0;     // from the connection to its end
};

// The login of the targets.
struct TargetLogin {
    QString user;
    QString password;
};

// Connects to `database`, reads its rights in one transaction (of `grantee` alone when not
// empty) and plans the statements that make them the reference's (differenceStatements). With
// `apply`, sends them in that transaction (a file reference once it is read whole: a refused
// file fails the target before anything is sent), one by one, after telling each to `sending` (when
// given; called on the calling thread), and commits; a statement the builders refuse (a name
// the target's dialect cannot write), one on an object whose access list the server cannot
// rebuild (a package grantee beside a column grant, which stops the database: refused before
// anything is sent), a statement the server refuses or a failed commit rolls the transaction
// back, so the database is left as it was. Throws nothing: a failure is the outcome's error.
TargetOutcome runTarget(const Reference& reference, const QString& database,
                        const TargetLogin& login, const QString& grantee, bool apply,
                        const std::function<void(const QString&)>& sending = {});

// Runs `work` for the targets 0 ... count-1 on at most `parallel` threads of their own, started
// for it (each works on connections of its own, with its client-library calls in place:
// db::OwnThreadCalls), and hands each outcome to `done` on the calling thread, in the targets'
// order, as soon as it and those before it are there. Returns once every target is done. What
// `done` throws is thrown once the threads have ended; `work` must not throw.
void forEachTarget(int count, int parallel, const std::function<TargetOutcome(int)>& work,
                   const std::function<void(int, const TargetOutcome&)>& done);

// The name of the file a target's plan goes into in the --output folder: the database path's
// ASCII letters, digits, '.', '-' and '_' kept, any other character '_', a leading '.' '_' (so
// no name is hidden, "." or ".."), at most 120 characters, then ".sql"; "-2", "-3" ... before
// ".sql" when a name of `taken` has it already (compared ignoring case). No name holds a '/'.
QString planFileName(const QString& database, const QStringList& taken);

// Writes `text` into `path`, made or emptied, as a regular file only: a link or anything but a
// regular file in its place is refused, not followed. Throws Error naming the file.
void writePlanFile(const QString& path, const QString& text);

} // namespace kestrel::rights
