/*
 * Reads the list of roles with one grantee's membership in each, and writes the statements that
 * change such a membership. For reading, setUpRoleMembershipsQuery first gives the query its text
 * and fields; a readRoleMemberships overload then binds the grantee, and readMemberships turns
 * each record into a RoleMembership. The ODS version given at set-up decides whether the system
 * privileges column exists, and the reader finds that out from the query itself. The statement
 * functions only return text and send nothing.
 */
#include "editor/RoleMembership.h"

#include "core/Error.h"
#include "db/Database.h"
#include "db/Query.h"
#include "editor/CatalogQueries.h"
#include "editor/PrivilegeStatement.h"
#include "editor/SqlName.h"

namespace kestrel::editor {

namespace {

// These names tie three places together: the column names and aliases in the query text, the
// fields declared at set-up, and the lookups in readMemberships. Change them together.
const QString RoleColumn = QStringLiteral("RDB$ROLE_NAME");
const QString SystemColumn = QStringLiteral("SYSTEM_ROLE");
const QString MemberColumn = QStringLiteral("MEMBER_RECORDS");
const QString AdminColumn = QStringLiteral("ADMIN_RECORDS");
const QString DefaultColumn = QStringLiteral("DEFAULT_RECORDS");
const QString SystemPrivilegesColumn = QStringLiteral("SYSTEM_PRIVILEGES");

// The system privileges by their number in the server (bit n of RDB$SYSTEM_PRIVILEGES); 0 is
// none.
constexpr const char* SystemPrivilegeNames[] = {
    nullptr,
    "USER_MANAGEMENT",
    "READ_RAW_PAGES",
    "CREATE_USER_TYPES",
    "USE_NBACKUP_UTILITY",
    "CHANGE_SHUTDOWN_MODE",
    "TRACE_ANY_ATTACHMENT",
    "MONITOR_ANY_ATTACHMENT",
    "ACCESS_SHUTDOWN_DATABASE",
    "CREATE_DATABASE",
    "DROP_DATABASE",
    "USE_GBAK_UTILITY",
    "USE_GSTAT_UTILITY",
    "USE_GFIX_UTILITY",
    "IGNORE_DB_TRIGGERS",
    "CHANGE_HEADER_SETTINGS",
    "SELECT_ANY_OBJECT_IN_DATABASE",
    "ACCESS_ANY_OBJECT_IN_DATABASE",
    "MODIFY_ANY_OBJECT_IN_DATABASE",
    "CHANGE_MAPPING_RULES",
    "USE_GRANTED_BY_CLAUSE",
    "GRANT_REVOKE_ON_ANY_OBJECT",
    "GRANT_REVOKE_ANY_DDL_RIGHT",
    "CREATE_PRIVILEGED_ROLES",
    "GET_DBCRYPT_INFO",
    "MODIFY_EXT_CONN_POOL",
    "REPLICATE_INTO_DATABASE",
    "PROFILE_ANY_ATTACHMENT",
};

} // namespace

// Byte 0 holds privileges 0 to 7, byte 1 holds 8 to 15, and so on. For example, hex
// 0600000000000000 has bits 1 and 2 of byte 0 set and gives USER_MANAGEMENT and READ_RAW_PAGES.
// Empty input gives an empty list.
QStringList systemPrivilegeNames(QByteArrayView hex) {
    const QByteArray bytes = QByteArray::fromHex(hex.toByteArray());
    QStringList names;
    // Starts at 1 because entry 0 of the table is a null pointer and stands for no privilege.
    for (int n = 1; n < bytes.size() * 8; ++n) {
        if (!(static_cast<unsigned char>(bytes[n / 8]) & (1u << (n % 8))))
            continue;
        // The table ends at 27, so a set bit 28 is listed as `#28` and the array is not read past
        // its end.
        const bool known = n < int(std::size(SystemPrivilegeNames));
        names << (known ? QLatin1String(SystemPrivilegeNames[n]) : QStringLiteral("#%1").arg(n));
    }
    return names;
}

// Returns SQL text and not a value: from ODS 13 the server itself looks for the role when the
// query runs. The expression is pasted in as it stands, so pass a parameter or other valid SQL,
// not a raw name.
QString memberTypeOf(const QString& grantee, int odsMajor) {
    if (odsMajor < Firebird4Ods)
        return QStringLiteral("8");
    return QStringLiteral(
               "iif(exists(select * from RDB$ROLES G where G.RDB$ROLE_NAME = %1), 13, 8)")
        .arg(grantee);
}

// Counting in subqueries keeps one record per role. A membership granted by two grantors gives
// MEMBER_RECORDS 2, where a join would return the role twice; a role without the grantee still
// comes, with counts of 0.
QStringList roleMembershipsQueryText(int odsMajor) {
    const bool firebird4 = odsMajor >= Firebird4Ods;
    // The member of the kind asked for (UserType), else by the rule of a bare name.
    const QString member =
        QStringLiteral("    where M.RDB$USER = :User and M.RDB$USER_TYPE = coalesce(:UserType, ") +
        memberTypeOf(QStringLiteral(":User"), odsMajor) + QStringLiteral(") and");
    // Each use of `member` ends in `and`, so a further condition must follow it. Before ODS 13 the
    // comma after DEFAULT_RECORDS is dropped along with the column it introduces, leaving a blank
    // line in the text.
    return {
        QStringLiteral("select R.RDB$ROLE_NAME,"),
        QStringLiteral("  iif(coalesce(R.RDB$SYSTEM_FLAG, 0) = 0, 0, 1) as SYSTEM_ROLE,"),
        QStringLiteral("  (select count(*) from RDB$USER_PRIVILEGES M"),
        member,
        QStringLiteral("      M.RDB$PRIVILEGE = 'M' and M.RDB$OBJECT_TYPE = 13 and"),
        QStringLiteral("      M.RDB$RELATION_NAME = R.RDB$ROLE_NAME) as MEMBER_RECORDS,"),
        QStringLiteral("  (select count(*) from RDB$USER_PRIVILEGES M"),
        member,
        QStringLiteral("      M.RDB$PRIVILEGE = 'M' and M.RDB$OBJECT_TYPE = 13 and"),
        QStringLiteral("      M.RDB$RELATION_NAME = R.RDB$ROLE_NAME and"),
        QStringLiteral("      coalesce(M.RDB$GRANT_OPTION, 0) <> 0) as ADMIN_RECORDS,"),
        QStringLiteral("  (select count(*) from RDB$USER_PRIVILEGES M"),
        member,
        QStringLiteral("      M.RDB$PRIVILEGE = 'M' and M.RDB$OBJECT_TYPE = 13 and"),
        QStringLiteral("      M.RDB$RELATION_NAME = R.RDB$ROLE_NAME and"),
        QStringLiteral("      M.RDB$FIELD_NAME = 'D') as DEFAULT_RECORDS") +
            (firebird4 ? QStringLiteral(",") : QString()),
        firebird4 ? QStringLiteral("  hex_encode(R.RDB$SYSTEM_PRIVILEGES) as SYSTEM_PRIVILEGES")
                  : QString(),
        QStringLiteral("from RDB$ROLES R"),
        QStringLiteral("order by R.RDB$ROLE_NAME"),
    };
}

// The field list must match the select list, so SYSTEM_PRIVILEGES is declared under the same ODS
// condition that puts it in the text. A width of 20 holds any 64-bit count with its sign.
void setUpRoleMembershipsQuery(db::Query& query, int dialect, int odsMajor) {
    query.setDialect(dialect);
    query.sql() = roleMembershipsQueryText(odsMajor);
    query.addField(RoleColumn, nameFieldWidth(odsMajor));
    query.addField(SystemColumn, 6);
    query.addField(MemberColumn, 20);
    query.addField(AdminColumn, 20);
    query.addField(DefaultColumn, 20);
    if (odsMajor >= Firebird4Ods)
        query.addField(SystemPrivilegesColumn, 16);
}

std::vector<RoleMembership> readRoleMemberships(db::Query& query, const QString& grantee) {
    // UserType is not bound here; while it is unset, the coalesce in the query falls back to
    // memberTypeOf.
    query.setParam(QStringLiteral("User"), grantee);
    return readMemberships(query);
}

std::vector<RoleMembership> readRoleMemberships(db::Query& query, const Grantee& grantee) {
    query.setParam(QStringLiteral("User"), grantee.name);
    query.setParam(QStringLiteral("UserType"), QString::number(userTypeOf(grantee.kind)));
    return readMemberships(query);
}

std::vector<RoleMembership> readMemberships(db::Query& query) {

    std::vector<RoleMembership> roles;
    const auto count = [&query](const QString& column) {
        // Text that is not a number converts to 0, which reads as no record.
        return query.field(column).trimmed().toLongLong();
    };
    int privilegesField = -1;
    // Looked up once before the loop; the index stays -1 when the field was not declared, and the
    // Error ends here.
    try {
        privilegesField = query.fieldIndex(SystemPrivilegesColumn);
    } catch (const Error&) {
        // Before ODS 13: roles hold no system privileges.
    }
    db::forEachRecord(query, [&] {
        // The values are matched by position with the fields of RoleMembership. Four of them in a
        // row are bool, so reordering the struct would compile and silently swap their meanings.
        RoleMembership role{withoutTrailingBlanks(query.field(RoleColumn)),
                            count(SystemColumn) != 0,
                            count(MemberColumn) > 0,
                            count(AdminColumn) > 0,
                            count(DefaultColumn) > 0,
                            {}};
        if (privilegesField >= 0 && !role.system) // the system's own role holds them all
            role.systemPrivileges = systemPrivilegeNames(query.bytes(privilegesField));
        roles.push_back(std::move(role));
    });
    return roles;
}

QString roleMembershipStatement(bool grant, const QString& role, const QString& grantee,
                                int dialect) {
    return roleMembershipStatement(grant, role, Grantee{grantee}, dialect); // the bare name
}

// Both names are written before any text is put together, so a name that cannot be written throws
// and no partial statement results. The role goes in by name alone, while the grantee may carry
// its kind.
QString roleMembershipStatement(bool grant, const QString& role, const Grantee& grantee,
                                int dialect) {
    const QString r = statementGranteeName(role, dialect);
    const QString u = statementGrantee(grantee, dialect);
    // Passing both names to one arg call keeps a `%2` inside a delimited role name from being
    // replaced by the grantee.
    return grant ? QStringLiteral("grant %1 to %2").arg(r, u)
                 : QStringLiteral("revoke %1 from %2").arg(r, u);
}

// Nothing here looks at the ODS version or at whether the membership exists; the caller must know
// both before sending the statement.
QString defaultRoleStatement(bool makeDefault, const QString& role, const Grantee& grantee,
                             int dialect) {
    const QString r = statementGranteeName(role, dialect);
    const QString u = statementGrantee(grantee, dialect);
    return makeDefault ? QStringLiteral("grant default %1 to %2").arg(r, u)
                       : QStringLiteral("revoke default %1 from %2").arg(r, u);
}

QString defaultRoleStatement(bool makeDefault, const QString& role, const QString& grantee,
                             int dialect) {
    return defaultRoleStatement(makeDefault, role, Grantee{grantee}, dialect); // the bare name
}

} // namespace kestrel::editor
