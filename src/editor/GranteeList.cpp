/*
 * Builds sorted lists of grantees from catalog queries and looks names up in them. readGrantees
 * merges three queries into one map from name to a bit set of kinds, then unfolds it into one
 * entry per name and kind, marking names that a user and a role share. readCodeGrantees reads
 * routines, triggers and views with a single query instead. granteeNamed finds a name by binary
 * search, so it depends on the order these readers produce.
 */
#include "editor/GranteeList.h"

#include "core/Error.h"
#include "db/Database.h"
#include "db/Query.h"
#include "editor/CatalogQueries.h"
#include "editor/PrivilegeStatement.h"

#include <QMap>
#include <algorithm>
#include <functional>

namespace kestrel::editor {

namespace {

// Runs `sql` and hands each record to `take`; the query is closed on every way out.
void forEachRecord(db::Query& query, const QStringList& sql, const std::function<void()>& take) {
    query.sql() = sql;
    db::forEachRecord(query, take);
}

bool byNameThenKind(const Grantee& a, const Grantee& b) {
    return a.name != b.name ? a.name < b.name : a.kind < b.kind;
}

} // namespace

std::vector<Grantee> readGrantees(db::Database& database, db::Transaction& transaction) {
    return readGrantees(database, transaction, securityUsersQueryText());
}

std::vector<Grantee> readGrantees(db::Database& database, db::Transaction& transaction,
                                  const QStringList& usersSql) {
    const int width = nameFieldWidth(database.odsMajorVersion());
    // The kinds of each name, as bits of GranteeKind.
    QMap<QString, unsigned> kinds;
    // Merging by bit makes repeated records harmless: a role found by both the roles query and the
    // holders query sets the same bit twice. Blank names are dropped.
    const auto add = [&kinds](const QString& held, GranteeKind kind) {
        const QString name = withoutTrailingBlanks(held);
        if (!name.isEmpty())
            kinds[name] |= 1u << unsigned(kind);
    };

    {
        db::Query users(database, transaction);
        const QString column = QStringLiteral("SEC$USER_NAME");
        users.addField(column, width);
        // Only this query may fail quietly; an Error from either of the two below leaves the
        // function.
        try {
            forEachRecord(users, usersSql, [&] { add(users.field(column), GranteeKind::User); });
        } catch (const Error&) {
            // No list of users on this server: the roles and the holders still give names.
        }
    }
    {
        db::Query roles(database, transaction);
        const QString column = QStringLiteral("RDB$ROLE_NAME");
        roles.addField(column, width);
        forEachRecord(roles, rolesQueryText(),
                      [&] { add(roles.field(column), GranteeKind::Role); });
    }
    {
        db::Query holders(database, transaction);
        const QString user = QStringLiteral("RDB$USER");
        const QString type = QStringLiteral("RDB$USER_TYPE");
        holders.addField(user, width);
        holders.addField(type, 6);
        forEachRecord(holders, privilegeHoldersQueryText(), [&] {
            // Text that is no number reads as 0, which is no grantee's type, so such a record is
            // skipped like one of an unlisted type.
            if (const auto kind = granteeKindOfType(holders.field(type).trimmed().toInt()))
                add(holders.field(user), *kind);
        });
    }

    const unsigned userAndRole =
        (1u << unsigned(GranteeKind::User)) | (1u << unsigned(GranteeKind::Role));
    std::vector<Grantee> grantees;
    grantees.reserve(size_t(kinds.size()));
    for (auto it = kinds.constBegin(); it != kinds.constEnd(); ++it) {
        // JOHN as user (1) and role (2) gives 3, so both entries are marked; JOHN as user and
        // procedure (4) gives 5, two entries with neither marked.
        const bool shared = (it.value() & userAndRole) == userAndRole;
        for (GranteeKind kind : GranteeKinds)
            if (it.value() & (1u << unsigned(kind)))
                grantees.push_back(
                    {it.key(), kind,
                     shared && (kind == GranteeKind::User || kind == GranteeKind::Role)});
    }
    return grantees;
}

std::vector<Grantee> readCodeGrantees(db::Database& database, db::Transaction& transaction) {
    const int ods = database.odsMajorVersion();
    // Tested here as well as in the overload, so that no query is even created on an older
    // database.
    if (!hasFirebird3Objects(ods))
        return {};
    db::Query query(database, transaction);
    return readCodeGrantees(query, ods);
}

std::vector<Grantee> readCodeGrantees(db::Query& query, int odsMajor) {
    std::vector<Grantee> grantees;
    if (!hasFirebird3Objects(odsMajor))
        return grantees;
    query.clearFields();
    query.addField(QStringLiteral("NAME"), nameFieldWidth(odsMajor));
    query.addField(QStringLiteral("USER_TYPE"), 6);
    // Looked up once, so that the loop reads fields by index and not by name for each record.
    const int name = query.fieldIndex(QStringLiteral("NAME"));
    const int type = query.fieldIndex(QStringLiteral("USER_TYPE"));
    forEachRecord(query, codeGranteesQueryText(), [&] {
        if (const auto kind = granteeKindOfType(query.field(type).trimmed().toInt()))
            grantees.push_back({withoutTrailingBlanks(query.field(name)), *kind, false});
    });
    // Puts names in QString's own order, which the server's sorting need not match.
    std::stable_sort(grantees.begin(), grantees.end(), byNameThenKind);
    return grantees;
}

Grantee granteeNamed(const std::vector<Grantee>& grantees, const QString& name) {
    auto first = std::lower_bound(grantees.begin(), grantees.end(), name,
                                  [](const Grantee& g, const QString& n) { return g.name < n; });
    // lower_bound gives the first name not less than the one sought, which may be a different
    // name, hence the second test.
    if (first == grantees.end() || first->name != name)
        return Grantee{name};
    for (auto it = first; it != grantees.end() && it->name == name; ++it)
        if (it->kind == GranteeKind::Role)
            return *it;
    return *first;
}

} // namespace kestrel::editor
