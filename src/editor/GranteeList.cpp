#include "editor/GranteeList.h"

#include "core/Error.h"
#include "db/Database.h"
#include "db/Query.h"
#include "editor/CatalogQueries.h"
#include "editor/PrivilegeStatement.h"

#include <QMap>
#include <functional>

namespace kestrel::editor {

namespace {

// Runs `sql` and hands each record to `take`; the query is closed on every way out.
void forEachRecord(db::Query& query, const QStringList& sql, const std::function<void()>& take) {
    query.sql() = sql;
    db::forEachRecord(query, take);
}

} // namespace

std::vector<Grantee> readGrantees(db::Database& database, db::Transaction& transaction) {
    return readGrantees(database, transaction, securityUsersQueryText());
}

std::vector<Grantee> readGrantees(db::Database& database, db::Transaction& transaction,
                                  const QStringList& usersSql) {
    const int width = nameFieldWidth(database.odsMajorVersion());
    QMap<QString, bool> isRole;
    const auto add = [&isRole](const QString& held, bool role) {
        const QString name = withoutTrailingBlanks(held);
        if (name.isEmpty())
            return;
        bool& entry = isRole[name];
        entry = entry || role;
    };

    {
        db::Query users(database, transaction);
        const QString column = QStringLiteral("SEC$USER_NAME");
        users.addField(column, width);
        try {
            forEachRecord(users, usersSql, [&] { add(users.field(column), false); });
        } catch (const Error&) {
            // No list of users on this server: the roles and the holders still give names.
        }
    }
    {
        db::Query roles(database, transaction);
        const QString column = QStringLiteral("RDB$ROLE_NAME");
        roles.addField(column, width);
        forEachRecord(roles, rolesQueryText(), [&] { add(roles.field(column), true); });
    }
    {
        db::Query holders(database, transaction);
        const QString user = QStringLiteral("RDB$USER");
        const QString type = QStringLiteral("RDB$USER_TYPE");
        holders.addField(user, width);
        holders.addField(type, 6);
        forEachRecord(holders, privilegeHoldersQueryText(), [&] {
            add(holders.field(user), holders.field(type) == QLatin1String("13"));
        });
    }

    std::vector<Grantee> grantees;
    grantees.reserve(size_t(isRole.size()));
    for (auto it = isRole.constBegin(); it != isRole.constEnd(); ++it)
        grantees.push_back({it.key(), it.value()});
    return grantees;
}

} // namespace kestrel::editor
