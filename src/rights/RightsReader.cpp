/*
 * Loads the privileges of a connected Firebird database from its system tables into one RightSet.
 * The entry point refuses old on-disk structures, then queries the login, the owners and the roles
 * before RDB$USER_PRIVILEGES, so that each privilege record can be held against its object's owner
 * as it comes in. Records that are to be left out are dropped in that last pass, and the finished
 * set is normalized. All the queries run in the caller's transaction, which is neither committed
 * nor rolled back here.
 */
#include "rights/RightsReader.h"

#include "core/Error.h"
#include "db/Database.h"
#include "db/Query.h"
#include "editor/RoleMembership.h"

#include <QHash>
#include <optional>

namespace kestrel::rights {

namespace {

// Wide enough for any name of ODS 13 (63 characters of up to four bytes).
constexpr int NameWidth = 252;

// The view carries its own length, so the bytes need no terminating null, and an empty value gives
// an empty string.
QString text(const db::Query& query, int index) {
    const QByteArrayView bytes = query.bytes(index);
    return QString::fromUtf8(bytes.data(), bytes.size());
}

// Maps RDB$OBJECT_TYPE to a kind the statements can name; nullopt tells the caller to skip the
// record. Type 5 gives Procedure, whereas -1 (a null field) or 20 with a name not starting with
// SQL$ gives nullopt.
std::optional<ObjectKind> objectKindOf(qint64 type, const QString& name) {
    switch (type) {
    case 0:
        return ObjectKind::Relation;
    case 5:
        return ObjectKind::Procedure;
    case 7:
        return ObjectKind::Exception;
    case 13:
        return ObjectKind::Role;
    case 14:
        return ObjectKind::Generator;
    case 15:
        return ObjectKind::Function;
    case 18:
        return ObjectKind::Package;
    default:
        // The DDL privileges' object types moved by one between Firebird 3 and 4: go by name.
        if (type >= 20 && name.startsWith(QLatin1String("SQL$")))
            return ObjectKind::Ddl;
        return std::nullopt;
    }
}

// The cast works because GranteeKind's values are the RDB$USER_TYPE codes themselves. The switch
// lets through only the codes listed, so another one, or the -1 of a null, gives nullopt and not
// an enum value without a name.
std::optional<GranteeKind> granteeKindOf(qint64 type) {
    switch (type) {
    case 1:
    case 2:
    case 5:
    case 8:
    case 13:
    case 15:
    case 18:
        return GranteeKind(type);
    default:
        return std::nullopt;
    }
}

// The owner and system flag of every object a privilege can be held on, by kind and name.
ObjectOwners readOwners(db::Database& database, db::Transaction& transaction) {
    // Packaged procedures and functions are filtered out because only the bare name is kept: a
    // packaged P would share the key {5, "P"} with a standalone P, and insert() replaces an entry
    // already there.
    db::Query query(database, transaction);
    // The names trimmed on the server: a VARCHAR travels at its length, a CHAR at its width.
    query.sql() << QStringLiteral(
        "select KIND, trim(trailing from NAME) as NAME, trim(trailing from OWNER) as OWNER, SYS "
        "from (select 0 as KIND, RDB$RELATION_NAME as NAME, RDB$OWNER_NAME as OWNER, "
        "coalesce(RDB$SYSTEM_FLAG, 0) as SYS from RDB$RELATIONS "
        "union all select 5, RDB$PROCEDURE_NAME, RDB$OWNER_NAME, coalesce(RDB$SYSTEM_FLAG, 0) "
        "from RDB$PROCEDURES where RDB$PACKAGE_NAME is null "
        "union all select 7, RDB$EXCEPTION_NAME, RDB$OWNER_NAME, coalesce(RDB$SYSTEM_FLAG, 0) "
        "from RDB$EXCEPTIONS "
        "union all select 13, RDB$ROLE_NAME, RDB$OWNER_NAME, coalesce(RDB$SYSTEM_FLAG, 0) "
        "from RDB$ROLES "
        "union all select 14, RDB$GENERATOR_NAME, RDB$OWNER_NAME, coalesce(RDB$SYSTEM_FLAG, 0) "
        "from RDB$GENERATORS "
        "union all select 15, RDB$FUNCTION_NAME, RDB$OWNER_NAME, coalesce(RDB$SYSTEM_FLAG, 0) "
        "from RDB$FUNCTIONS where RDB$PACKAGE_NAME is null "
        "union all select 18, RDB$PACKAGE_NAME, RDB$OWNER_NAME, coalesce(RDB$SYSTEM_FLAG, 0) "
        "from RDB$PACKAGES)");
    // The fields are added in the order of the select list, since the loop below reads them by
    // index.
    for (const char* column : {"KIND", "NAME", "OWNER", "SYS"})
        query.addField(QString::fromLatin1(column), NameWidth);
    ObjectOwners owners;
    forEachRecord(query, [&] {
        // The type code is part of the key because objects of different kinds may share a name: a
        // table T is {0, "T"}, an exception T is {7, "T"}.
        const int kind = int(query.integer(0).value_or(-1));
        owners.insert({kind, text(query, 1)},
                      ObjectOwner{text(query, 2), query.integer(3).value_or(0) != 0});
    });
    return owners;
}

// The roles that are not the system's, with their system privileges from ODS 13 on.
std::vector<Role> readRoles(db::Database& database, db::Transaction& transaction) {
    // RDB$SYSTEM_PRIVILEGES does not exist before ODS 13. An empty literal takes its place there,
    // so that both versions return the same two columns and the loop needs no second form.
    const bool systemPrivileges = database.odsMajorVersion() >= editor::Firebird4Ods;
    db::Query query(database, transaction);
    query.sql() << QStringLiteral("select trim(trailing from RDB$ROLE_NAME) as NAME, %1 as PRIVS "
                                  "from RDB$ROLES where coalesce(RDB$SYSTEM_FLAG, 0) = 0")
                       .arg(systemPrivileges ? QStringLiteral("hex_encode(RDB$SYSTEM_PRIVILEGES)")
                                             : QStringLiteral("''"));
    query.addField(QStringLiteral("NAME"), NameWidth);
    query.addField(QStringLiteral("PRIVS"), NameWidth);
    std::vector<Role> roles;
    forEachRecord(query, [&] {
        roles.push_back({text(query, 0), editor::systemPrivilegeNames(query.bytes(1))});
    });
    return roles;
}

// Asks the server whom it takes the connection for. The name ends up in RightSet::login, which the
// scripts compare with each grantor to decide whether "granted by" is needed, so it must be in the
// form the server stores.
QString readLogin(db::Database& database, db::Transaction& transaction) {
    db::Query query(database, transaction);
    query.sql() << QStringLiteral("select CURRENT_USER as LOGIN from RDB$DATABASE");
    query.addField(QStringLiteral("LOGIN"), NameWidth);
    QString login;
    forEachRecord(query, [&] { login = text(query, 0); });
    return login;
}

} // namespace

RightSet readRights(db::Database& database, db::Transaction& transaction) {
    return readRights(database, transaction, nullptr);
}

RightSet readRights(db::Database& database, db::Transaction& transaction, ObjectOwners* owned) {
    // Checked before the first query, since the selects name tables and columns, such as
    // RDB$PACKAGES, that older structures lack.
    if (database.odsMajorVersion() < 12)
        throw Error(QStringLiteral("The rights of %1 cannot be read: its on-disk structure is "
                                   "older than Firebird 3's (ODS %2).")
                        .arg(database.databaseName())
                        .arg(database.odsMajorVersion()));
    RightSet set;
    set.dialect = database.sqlDialect();
    set.login = readLogin(database, transaction);
    const auto owners = readOwners(database, transaction);
    set.roles = readRoles(database, transaction);

    db::Query query(database, transaction);
    query.sql() << QStringLiteral(
        "select trim(trailing from RDB$USER) as RDB$USER, RDB$USER_TYPE, "
        "trim(trailing from RDB$GRANTOR) as RDB$GRANTOR, RDB$PRIVILEGE, RDB$GRANT_OPTION, "
        "trim(trailing from RDB$RELATION_NAME) as RDB$RELATION_NAME, "
        "trim(trailing from RDB$FIELD_NAME) as RDB$FIELD_NAME, RDB$OBJECT_TYPE "
        "from RDB$USER_PRIVILEGES where RDB$GRANTOR is not null");
    // This order fixes the indexes used in the loop: 0 the grantee, 1 its type, 2 the grantor, 3
    // the privilege, 4 the option, 5 the object, 6 the field, 7 the object's type.
    for (const char* column :
         {"RDB$USER", "RDB$USER_TYPE", "RDB$GRANTOR", "RDB$PRIVILEGE", "RDB$GRANT_OPTION",
          "RDB$RELATION_NAME", "RDB$FIELD_NAME", "RDB$OBJECT_TYPE"})
        query.addField(QString::fromLatin1(column), NameWidth);
    forEachRecord(query, [&] {
        const std::optional<GranteeKind> granteeKind = granteeKindOf(query.integer(1).value_or(-1));
        const QString object = text(query, 5);
        const qint64 objectType = query.integer(7).value_or(-1);
        const std::optional<ObjectKind> objectKind = objectKindOf(objectType, object);
        const QByteArrayView privilege = query.bytes(3);
        // Must stay ahead of the code below, which dereferences both optionals and takes the first
        // byte of the privilege. Returning leaves the lambda only: this record is dropped and the
        // next one read.
        if (!granteeKind || !objectKind || privilege.isEmpty())
            return;
        Right right;
        right.granteeKind = *granteeKind;
        right.grantee = text(query, 0);
        right.grantor = text(query, 2);
        // The column is a CHAR padded with blanks and is selected without trim, so only its first
        // byte counts.
        right.privilege = privilege.at(0);
        // Any value but zero counts as the option; a null counts as none.
        right.grantOption = query.integer(4).value_or(0) != 0;
        right.objectKind = *objectKind;
        right.object = object;
        // RDB$FIELD_NAME has two uses: on a membership a D marks a default role, on other objects
        // it holds the column, empty when the right covers the whole object.
        const QString field = text(query, 6);
        if (right.objectKind == ObjectKind::Role)
            right.defaultRole = field == QLatin1String("D");
        else
            right.column = field;
        if (right.objectKind != ObjectKind::Ddl) {
            // Looked up by the raw type code, as readOwners stores it. An object without an entry
            // there keeps its record.
            const auto owner = owners.constFind({int(objectType), object});
            if (owner != owners.cend()) {
                if (owner->system && right.objectKind != ObjectKind::Role)
                    return;
                // Creating a role records no membership: its owner's is a grant like any other.
                if (right.objectKind != ObjectKind::Role &&
                    right.granteeKind == GranteeKind::User && right.grantee == owner->name &&
                    right.grantor == owner->name)
                    return;
            }
        }
        set.rights.push_back(right);
    });
    // The select has no order by, so the rows arrive in whatever order the server gives them.
    set.normalize();
    // Handed over only when everything has been read, so an exception above leaves the caller's
    // hash as it was.
    if (owned)
        *owned = owners;
    return set;
}

} // namespace kestrel::rights
