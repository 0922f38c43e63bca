#pragma once

#include "rights/RightSet.h"

#include <QStringList>

namespace kestrel::rights {

// The statements that make the rights of `target` (read from database B) equal those of
// `reference` (database A), written for B's dialect and run by B's login; none when they are
// equal. In the order isql runs them: the revokes (records, grant and admin options, default
// roles), the roles B has and A lacks dropped (their records go with them), the roles A has
// created and those whose system privileges differ altered to A's, then the grants (records,
// options, default roles) in scriptOrder.
// A whole-object revoke of UPDATE or REFERENCES also takes the grantee's column-level ones of
// that privilege away on the server, and on Firebird 4 the revoke of a membership takes the
// member's records of that role from every grantor: those that A holds are granted again after
// it (granting what is held already changes nothing, on Firebird 3 too).
// Throws Error as the statement texts do (RightsScript.h).
QStringList differenceStatements(const RightSet& reference, const RightSet& target);

} // namespace kestrel::rights
