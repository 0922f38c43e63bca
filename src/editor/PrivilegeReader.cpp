#include "editor/PrivilegeReader.h"

#include "db/Query.h"
#include "editor/CatalogQueries.h"
#include "editor/UpdatingScope.h"

namespace kestrel::editor {

QStringList privilegesQueryText() {
    return {
        QStringLiteral("select RDB$Relation_Name, RDB$Privilege"),
        QStringLiteral("from RDB$User_Privileges "),
        QStringLiteral("where "),
        QStringLiteral("  (RDB$User = :User ) and "),
        QStringLiteral("  (RDB$Object_Type in (0,5) )"),
        QString(),
        QString(),
    };
}

void setUpPrivilegesQuery(db::Query& query) {
    query.sql() = privilegesQueryText();
    query.addField(QLatin1String(PrivilegeRelationColumn), PrivilegeRelationWidth);
    query.addField(QLatin1String(PrivilegeColumn), PrivilegeWidth);
}

std::optional<Box> boxForPrivilege(QChar letter) {
    switch (letter.unicode()) {
    case 'D':
        return Box::D;
    case 'I':
        return Box::I;
    case 'R':
        return Box::R;
    case 'S':
        return Box::S;
    case 'U':
        return Box::U;
    case 'X':
        return Box::X;
    default:
        return std::nullopt;
    }
}

namespace {

// Unchecks every box silently, then runs `query` for `user`, handing each record to `load`;
// the query is closed on every path.
template <class Load>
void loadRecords(RowList& rows, db::Query& query, const QString& user, const Load& load) {
    UpdatingScope loading(rows, false);
    // Every box unchecked, cbAll with them (as unchecking the six one by one leaves it): one
    // comparison for a row that holds nothing.
    const TfrTable::BoxStates none{};
    for (int i = 0; i < rows.count(); ++i)
        rows.at(i).setBoxStates(none);
    query.setParam(QStringLiteral("User"), user);
    try {
        query.open();
        while (!query.eof()) {
            load();
            query.next();
        }
    } catch (...) {
        try {
            query.close();
        } catch (...) {
        }
        throw;
    }
    query.close();
}

} // namespace

void readPrivileges(RowList& rows, db::Query& quPrivileges, const QString& userName) {
    const QString relationColumn = QLatin1String(PrivilegeRelationColumn);
    const QString privilegeColumn = QLatin1String(PrivilegeColumn);
    loadRecords(rows, quPrivileges, userName, [&] {
        if (TfrTable* row = rows.findLast(quPrivileges.field(relationColumn))) {
            const QString privilege = quPrivileges.field(privilegeColumn);
            if (!privilege.isEmpty())
                if (const auto box = boxForPrivilege(privilege.front()))
                    row->setChecked(*box, true);
        }
    });
}

void readObjectPrivileges(RowList& rows, db::Query& quPrivileges, const QString& granteeName) {
    const QString relationColumn = QLatin1String(PrivilegeRelationColumn);
    const QString privilegeColumn = QLatin1String(PrivilegeColumn);
    const QString typeColumn = QLatin1String(PrivilegeObjectTypeColumn);
    loadRecords(rows, quPrivileges, granteeName, [&] {
        const auto kind = objectKindOfType(quPrivileges.field(typeColumn).trimmed().toInt());
        const QString privilege = quPrivileges.field(privilegeColumn);
        if (!kind || privilege.isEmpty())
            return;
        if (TfrTable* row = rows.findLast(*kind, quPrivileges.field(relationColumn)))
            if (const auto box = boxForObjectPrivilege(*kind, privilege.front()))
                row->setChecked(*box, true);
    });
}

} // namespace kestrel::editor
