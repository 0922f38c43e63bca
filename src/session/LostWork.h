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

} // namespace kestrel::session
