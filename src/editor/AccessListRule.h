#pragma once

#include "editor/Grantee.h"

#include <QString>
#include <optional>
#include <vector>

namespace kestrel::editor {

// One record of a table's or view's rights (RDB$USER_PRIVILEGES), as far as the server's
// access list of that object cares: the grantee and the column (empty: the whole object).
struct AccessRecord {
    GranteeKind granteeKind = GranteeKind::User;
    QString grantee;
    QString column;

    bool isPackage() const { return granteeKind == GranteeKind::Package; }
    // A column grant to anyone but PUBLIC.
    bool isPrivateColumnGrant() const {
        return !column.isEmpty() &&
               !(granteeKind == GranteeKind::User && grantee == QLatin1String("PUBLIC"));
    }
};

// Why an object's access list cannot be rebuilt: it holds rights of `package` beside the
// column grant of `column` to `columnGrantee`.
struct AccessListFault {
    QString object;
    QString package;
    QString columnGrantee;
    QString column;
};

// Whether a server of this engine version (RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION'), e.g.
// "3.0.11") stops a database whose table's access list is rebuilt holding a package grantee
// before a column grant to anyone but PUBLIC: its "bad ACL" consistency check, Firebird's issue
// #7722. Every release seen has it (3.0.11, 3.0.14, 4.0.5, 4.0.7) and no release mends it yet,
// so every version is taken to have it until a mended one is listed in the source; a text that
// is no version too.
bool serverHasBadAcl(const QString& engineVersion);

// The rule, one object's records at a time (in any order): the object is refused when it holds
// any right of a package grantee and any column grant to anyone but PUBLIC (the package's own
// among them). That is wider than the server's own condition (a package entry read before such
// a column grant, the records read whole-object first, then by column name, then by grantee),
// and never narrower; returns the first package and column grant found.
std::optional<AccessListFault> accessListFault(const QString& object,
                                               const std::vector<AccessRecord>& records);

// What the user reads when a change is refused by the rule, in the interface's language: what
// would hold what, that the server would stop the database for every user, what to do instead,
// and that nothing was sent.
QString accessListRefusal(const AccessListFault& fault);

} // namespace kestrel::editor
