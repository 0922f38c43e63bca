#pragma once

#include "rights/Right.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kestrel::rights {

// The rights of one database: its roles and its privilege records, without what the server
// and the owners hold by themselves (see RightsReader).
struct RightSet {
    int dialect = 3;           // the database's SQL dialect, which decides how names are written
    QString login;             // CURRENT_USER of the connection that read it
    QStringList roles;         // the roles to create (not the system's), sorted
    std::vector<Right> rights; // in scriptOrder, no two with one key()

    // Puts rights in scriptOrder and roles in order, and drops repeated keys (the first one
    // kept). The reader and the tests call it after filling the set.
    void normalize();

    // Only what `grantee` (an exact name, of any kind) holds; of the roles only `grantee` when
    // it is one of them.
    RightSet ofGrantee(const QString& grantee) const;
};

} // namespace kestrel::rights
