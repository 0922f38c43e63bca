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
// exit status 0) or --diff (the statements that make B's rights A's on standard output; 0 when
// equal and nothing written, 1 when they differ). Any failure (standard output that cannot be
// written whole too): "<program>: <message>" on standard error, one line (the message's lines
// joined by "; "), and exit status 2. Needs no display.
int runRightsCommand(const RightsRequest& request, const QString& program);

} // namespace kestrel::rights
