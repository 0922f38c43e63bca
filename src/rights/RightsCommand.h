#pragma once

#include "core/CommandLine.h"

#include <QProcessEnvironment>
#include <QString>

namespace kestrel::rights {

// The login of --extract and --diff, by the Firebird convention: the user from ISC_USER, the
// password from ISC_PASSWORD or else the stored password (settings::readStoredPassword, in
// programFolder then settingsFolder, with its rule that a file open to others is not used).
// Never from the command line.
struct CommandLogin {
    QString user;
    QString password;
    QString warning; // said on standard error: a stored password that was not used, and why
};
// Throws Error when ISC_USER is not set.
CommandLogin commandLogin(const QProcessEnvironment& environment, const QString& programFolder,
                          const QString& settingsFolder);

// Runs --extract (the script of the database's rights, or of one grantee's, on standard output;
// exit status 0), --diff or --apply. The reference of --diff and --apply is a rights file when
// its name ends in ".sql" (readRightsFile), else a database; it is read whole before any target
// is touched. With one target and no --output: --diff (and --apply --dry-run) writes the
// statements that make the target's rights the reference's on standard output (0 when equal and
// nothing written, 1 when they differ); --apply writes each statement as it is sent, then
// "<target>: N statements applied (T s)" or "<target>: equal, nothing to do (T s)" (0). With
// several targets or --output: the targets worked on a few at a time (runTarget, each in its
// own transaction, forEachTarget), one line per target in their order, "<target>: equal",
// "<target>: N statements[ applied]" or "<target>: error: <message>", each with its time, and
// with --output each target's plan (empty when equal) in a file of its own there (planFileName);
// the exit status is the worst of the targets' (2 for an error). Any other failure (a refused
// rights file, standard output that cannot be written whole): "<program>: <message>" on
// standard error, one line (the message's lines joined by "; "), and exit status 2. Needs no
// display.
int runRightsCommand(const RightsRequest& request, const QString& program);

} // namespace kestrel::rights
