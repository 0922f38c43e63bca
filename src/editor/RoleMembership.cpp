#include "editor/RoleMembership.h"

#include "db/Database.h"
#include "db/Query.h"
#include "editor/CatalogQueries.h"
#include "editor/PrivilegeStatement.h"
#include "editor/SqlName.h"

namespace kestrel::editor {

namespace {

const QString RoleColumn = QStringLiteral("RDB$ROLE_NAME");
const QString SystemColumn = QStringLiteral("SYSTEM_ROLE");
const QString MemberColumn = QStringLiteral("MEMBER_RECORDS");
const QString AdminColumn = QStringLiteral("ADMIN_RECORDS");

} // namespace

QStringList roleMembershipsQueryText() {
    return {
        QStringLiteral("select R.RDB$ROLE_NAME,"),
        QStringLiteral("  iif(coalesce(R.RDB$SYSTEM_FLAG, 0) = 0, 0, 1) as SYSTEM_ROLE,"),
        QStringLiteral("  (select count(*) from RDB$USER_PRIVILEGES M"),
        QStringLiteral("    where M.RDB$USER = :User and M.RDB$USER_TYPE = 8 and"),
        QStringLiteral("      M.RDB$PRIVILEGE = 'M' and M.RDB$OBJECT_TYPE = 13 and"),
        QStringLiteral("      M.RDB$RELATION_NAME = R.RDB$ROLE_NAME) as MEMBER_RECORDS,"),
        QStringLiteral("  (select count(*) from RDB$USER_PRIVILEGES M"),
        QStringLiteral("    where M.RDB$USER = :User and M.RDB$USER_TYPE = 8 and"),
        QStringLiteral("      M.RDB$PRIVILEGE = 'M' and M.RDB$OBJECT_TYPE = 13 and"),
        QStringLiteral("      M.RDB$RELATION_NAME = R.RDB$ROLE_NAME and"),
        QStringLiteral("      coalesce(M.RDB$GRANT_OPTION, 0) <> 0) as ADMIN_RECORDS"),
        QStringLiteral("from RDB$ROLES R"),
        QStringLiteral("order by R.RDB$ROLE_NAME"),
    };
}

void setUpRoleMembershipsQuery(db::Query& query, int dialect, int odsMajor) {
    query.setDialect(dialect);
    query.sql() = roleMembershipsQueryText();
    query.addField(RoleColumn, nameFieldWidth(odsMajor));
    query.addField(SystemColumn, 6);
    query.addField(MemberColumn, 20);
    query.addField(AdminColumn, 20);
}

std::vector<RoleMembership> readRoleMemberships(db::Query& query, const QString& grantee) {
    query.setParam(QStringLiteral("User"), grantee);

    std::vector<RoleMembership> roles;
    const auto count = [&query](const QString& column) {
        return query.field(column).trimmed().toLongLong();
    };
    db::forEachRecord(query, [&] {
        roles.push_back({withoutTrailingBlanks(query.field(RoleColumn)), count(SystemColumn) != 0,
                         count(MemberColumn) > 0, count(AdminColumn) > 0});
    });
    return roles;
}

QString roleMembershipStatement(bool grant, const QString& role, const QString& grantee,
                                int dialect) {
    const QString r = statementGranteeName(role, dialect);
    const QString u = statementGranteeName(grantee, dialect);
    return grant ? QStringLiteral("grant %1 to %2").arg(r, u)
                 : QStringLiteral("revoke %1 from %2").arg(r, u);
}

} // namespace kestrel::editor
