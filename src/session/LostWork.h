#pragma once

#include <QString>
#include <QStringList>

namespace kestrel::session {

// The most statements the question lists one by one; the rest are counted.
inline constexpr int LostWorkListed = 15;

// The question asked when a commit was refused and its work rolled back: the server's
// `failure`, the statements lost (at most LostWorkListed of them, then how many more), and
// whether to send them again in a new transaction. Lines are broken by CR LF, like the server's
// messages.
QString lostWorkQuestion(const QString& failure, const QStringList& lost);

// The same told where nobody answers (standard error, at an end a signal asked for): the lines of
// `failure`, then, when `lost` holds statements, the question's heading and every one of them,
// indented and ending in ";" as a script has them. Lines end in LF, and each of the first ones
// begins with `prefix` ("kestrel: ").
QString lostWorkReport(const QString& prefix, const QString& failure, const QStringList& lost);

// What the user reads when the server stopped the database after an internal consistency check
// (Error::Kind::ServerStopped): in plain words that it did and why the connection is closed,
// that other programs attached to it keep it closed until they disconnect, the known case named
// when `bugCheck` (EngineCodes::bugCheck) is its check ("bad ACL ...": a package's rights beside
// a column grant on one table, and what to grant instead), then the server's `failure`. Lines
// are broken by CR LF.
QString serverStoppedText(const QString& failure, const QString& bugCheck);

// The statements lost as a script to be run again by hand: a comment line saying why they were
// not committed, then each statement on a line of its own ending in ";", then "commit;".
QString lostWorkScript(const QStringList& lost);

} // namespace kestrel::session
