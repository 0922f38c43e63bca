/*
 * Builds the catalogue SQL as lists of lines, from functions that keep no state. The ODS major
 * version picks between texts, because the package column and the newer object kinds can be
 * queried only from Firebird3Ods on. The privilege query is assembled from a shared condition on
 * object types and then given to a query object together with field declarations, which have to
 * match its select list. The remaining texts list objects, users, roles and possible grantees.
 */
#include "editor/CatalogQueries.h"

#include "db/Query.h"
#include "editor/DdlPrivilege.h"
#include "editor/PrivilegeReader.h"

namespace kestrel::editor {

bool hasFirebird3Objects(int odsMajor) {
    return odsMajor >= Firebird3Ods;
}

int nameFieldWidth(int odsMajor) {
    // The limit here is 13 and not Firebird3Ods: an ODS 12 database already has packages and
    // functions but still gets 31, and the first to get 63 is ODS 13.
    return odsMajor >= 13 ? 63 : 31;
}

std::vector<ObjectListQuery> firebird3ObjectQueries(int odsMajor) {
    if (!hasFirebird3Objects(odsMajor))
        return {};
    // Each entry gives its column twice, as the field name and inside the select, and the two must
    // be changed together. The coalesce keeps objects whose system flag is null: null = 0 is not
    // true in SQL, so a bare comparison would drop them, while a flag of 6 is still left out.
    return {
        {ObjectKind::Function,
         QStringLiteral("RDB$FUNCTION_NAME"),
         {QStringLiteral("select RDB$FUNCTION_NAME from RDB$FUNCTIONS"),
          QStringLiteral("where RDB$PACKAGE_NAME is null and coalesce(RDB$SYSTEM_FLAG, 0) = 0"),
          QStringLiteral("order by RDB$FUNCTION_NAME")}},
        {ObjectKind::Package,
         QStringLiteral("RDB$PACKAGE_NAME"),
         {QStringLiteral("select RDB$PACKAGE_NAME from RDB$PACKAGES"),
          QStringLiteral("where coalesce(RDB$SYSTEM_FLAG, 0) = 0"),
          QStringLiteral("order by RDB$PACKAGE_NAME")}},
        {ObjectKind::Sequence,
         QStringLiteral("RDB$GENERATOR_NAME"),
         {QStringLiteral("select RDB$GENERATOR_NAME from RDB$GENERATORS"),
          QStringLiteral("where coalesce(RDB$SYSTEM_FLAG, 0) = 0"),
          QStringLiteral("order by RDB$GENERATOR_NAME")}},
        {ObjectKind::Exception,
         QStringLiteral("RDB$EXCEPTION_NAME"),
         {QStringLiteral("select RDB$EXCEPTION_NAME from RDB$EXCEPTIONS"),
          QStringLiteral("where coalesce(RDB$SYSTEM_FLAG, 0) = 0"),
          QStringLiteral("order by RDB$EXCEPTION_NAME")}},
    };
}

QStringList usersQueryText() {
    return {QStringLiteral("select USER_NAME from USERS")};
}

QStringList tablesQueryText() {
    return {
        QStringLiteral("select  RDB$RELATION_NAME from RDB$RELATIONS  where RDB$SYSTEM_FLAG <> 1 "),
        QStringLiteral("order by RDB$RELATION_NAME")};
}

QStringList proceduresQueryText() {
    // The where line lies inside an SQL comment, so the server ignores it and system procedures
    // are listed too.
    return {QStringLiteral("select  RDB$PROCEDURE_NAME from RDB$PROCEDURES "),
            QStringLiteral("/* where RDB$SYSTEM_FLAG <> 1 */"),
            QStringLiteral("order by RDB$PROCEDURE_NAME")};
}

QStringList rowProceduresQueryText(int odsMajor) {
    return hasFirebird3Objects(odsMajor) ? standaloneProceduresQueryText() : proceduresQueryText();
}

QStringList standaloneProceduresQueryText() {
    return {QStringLiteral("select RDB$PROCEDURE_NAME from RDB$PROCEDURES"),
            QStringLiteral("where RDB$PACKAGE_NAME is null and coalesce(RDB$SYSTEM_FLAG, 0) = 0"),
            QStringLiteral("order by RDB$PROCEDURE_NAME")};
}

QString objectKindsCondition(const QString& prefix) {
    // The outer parentheses let callers join this to other conditions with "and"; without them the
    // "or" would split the whole where clause. The first arg fills every %1, so the prefix "p."
    // reaches all three columns and an empty prefix leaves them bare. The second fills %2 with the
    // first DDL object type.
    return QStringLiteral("(%1RDB$Object_Type in (0, 5, 7, 14, 15, 18) or "
                          "%1RDB$Object_Type >= %2 and %1RDB$Relation_Name starting with 'SQL$')")
        .arg(prefix)
        .arg(FirstDdlObjectType);
}

QStringList objectPrivilegesQueryText() {
    // The text has to end in a complete condition, without a trailing "and" or an order by,
    // because templatePrivilegesQueryText appends a further "and" line to it.
    return {
        QStringLiteral("select RDB$Relation_Name, RDB$Privilege, RDB$Object_Type"),
        QStringLiteral("from RDB$User_Privileges"),
        QStringLiteral("where"),
        QStringLiteral("  (RDB$User = :User) and"),
        QStringLiteral("  ") + objectKindsCondition(QString()) + QStringLiteral(" and"),
        QStringLiteral("  (RDB$User_Type = :UserType)"),
    };
}

void setUpObjectPrivilegesQuery(db::Query& query, int odsMajor) {
    // The fields are declared in the order of the select list. The object type arrives as text,
    // which readHeldPrivileges trims and converts to a number.
    query.sql() = objectPrivilegesQueryText();
    query.addField(QLatin1String(PrivilegeRelationColumn), nameFieldWidth(odsMajor));
    query.addField(QLatin1String(PrivilegeColumn), PrivilegeWidth);
    query.addField(QLatin1String(PrivilegeObjectTypeColumn), 6);
}

QStringList securityUsersQueryText() {
    return {QStringLiteral("select SEC$USER_NAME from SEC$USERS order by SEC$USER_NAME")};
}

QStringList rolesQueryText() {
    return {QStringLiteral("select RDB$ROLE_NAME from RDB$ROLES"),
            QStringLiteral("where coalesce(RDB$SYSTEM_FLAG, 0) = 0"),
            QStringLiteral("order by RDB$ROLE_NAME")};
}

QStringList privilegeHoldersQueryText() {
    // A grantee has one record per privilege, so distinct reduces them to one line per name and
    // kind. A name held both as a user (8) and as a role (13) still gives two lines.
    return {QStringLiteral("select distinct RDB$USER, RDB$USER_TYPE from RDB$USER_PRIVILEGES"),
            QStringLiteral("where RDB$USER_TYPE in (8, 13, 5, 15, 18, 2, 1)"),
            QStringLiteral("order by RDB$USER")};
}

QStringList codeGranteesQueryText() {
    // The first select alone names the columns of the union, hence its aliases, and the sort goes
    // by position. Every branch has its own type number, so a procedure and a trigger of the same
    // name stay two lines, 5 and 2. In the last branch the view BLR test keeps plain tables out.
    return {
        QStringLiteral("select RDB$PROCEDURE_NAME as NAME, 5 as USER_TYPE from RDB$PROCEDURES"),
        QStringLiteral("where RDB$PACKAGE_NAME is null and coalesce(RDB$SYSTEM_FLAG, 0) = 0"),
        QStringLiteral("union all"),
        QStringLiteral("select RDB$FUNCTION_NAME, 15 from RDB$FUNCTIONS"),
        QStringLiteral("where RDB$PACKAGE_NAME is null and coalesce(RDB$SYSTEM_FLAG, 0) = 0"),
        QStringLiteral("union all"),
        QStringLiteral("select RDB$PACKAGE_NAME, 18 from RDB$PACKAGES"),
        QStringLiteral("where coalesce(RDB$SYSTEM_FLAG, 0) = 0"),
        QStringLiteral("union all"),
        QStringLiteral("select RDB$TRIGGER_NAME, 2 from RDB$TRIGGERS"),
        QStringLiteral("where coalesce(RDB$SYSTEM_FLAG, 0) = 0"),
        QStringLiteral("union all"),
        QStringLiteral("select RDB$RELATION_NAME, 1 from RDB$RELATIONS"),
        QStringLiteral("where RDB$VIEW_BLR is not null and coalesce(RDB$SYSTEM_FLAG, 0) = 0"),
        QStringLiteral("order by 1"),
    };
}

} // namespace kestrel::editor
