#include "editor/PrivilegeReader.h"

#include "db/Query.h"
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

void readPrivileges(RowList& rows, db::Query& quPrivileges, const QString& userName) {
    UpdatingScope loading(rows, false);

    for (int i = 0; i < rows.count(); ++i) {
        TfrTable& row = rows.at(i);
        for (Box box : {Box::S, Box::U, Box::I, Box::D, Box::R, Box::X})
            row.setChecked(box, false);
    }

    const QString relationColumn = QLatin1String(PrivilegeRelationColumn);
    const QString privilegeColumn = QLatin1String(PrivilegeColumn);
    quPrivileges.setParam(QStringLiteral("User"), userName);
    try {
        quPrivileges.open();
        while (!quPrivileges.eof()) {
            if (TfrTable* row = rows.findLast(quPrivileges.field(relationColumn))) {
                const QString privilege = quPrivileges.field(privilegeColumn);
                if (!privilege.isEmpty())
                    if (const auto box = boxForPrivilege(privilege.front()))
                        row->setChecked(*box, true);
            }
            quPrivileges.next();
        }
    } catch (...) {
        try {
            quPrivileges.close();
        } catch (...) {
        }
        throw;
    }
    quPrivileges.close();
}

} // namespace kestrel::editor
