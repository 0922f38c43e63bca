#include "editor/PrivilegeReader.h"

#include "core/Error.h"
#include "db/Query.h"
#include "editor/CatalogQueries.h"
#include "editor/PrivilegeStatement.h"
#include "editor/UpdatingScope.h"

#include <algorithm>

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
    // Every box unchecked, cbAll with them (as unchecking the six one by one leaves it), in
    // the rows that may hold one.
    const TfrTable::BoxStates none{};
    for (int i : rows.takeTicked())
        rows.at(i).setBoxStates(none);
    query.setParam(QStringLiteral("User"), user);
    db::forEachRecord(query, load);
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

QStringList privilegeDetailsQueryText(bool oneObject, int odsMajor) {
    // Three selects, each found through the index on RDB$User, rather than one select whose
    // alternatives make the server read every record of the table at every reading.
    const QString object = oneObject ? QStringLiteral(" and p.RDB$Relation_Name = :Object and "
                                                      "p.RDB$Object_Type = :ObjectType")
                                     : QString();
    // From ODS 13 the role list's records bring the role's system privileges in a column of
    // their own; the other records leave it null.
    const bool systemPrivileges = odsMajor >= Firebird4Ods && !oneObject;
    const QString columns =
        QStringLiteral("select p.RDB$User, p.RDB$User_Type, p.RDB$Relation_Name, "
                       "p.RDB$Object_Type, "
                       "p.RDB$Privilege, p.RDB$Grantor, p.RDB$Grant_Option, p.RDB$Field_Name") +
        (systemPrivileges ? QStringLiteral(", cast(null as varchar(16)) as System_Privileges")
                          : QString());
    const QString kinds = QStringLiteral("p.RDB$Object_Type in (0, 5, 7, 14, 15, 18)");
    QStringList lines{
        columns,
        QStringLiteral("from RDB$User_Privileges p"),
        QStringLiteral("where p.RDB$User = :User and p.RDB$User_Type ="),
        QStringLiteral(
            "      iif(exists(select * from RDB$Roles where RDB$Role_Name = :User), 13, 8)"),
        QStringLiteral("  and ") + kinds + object,
        QStringLiteral("union all"),
        columns,
        QStringLiteral("from RDB$User_Privileges p"),
        QStringLiteral("where p.RDB$User = 'PUBLIC' and p.RDB$User_Type = 8"),
        QStringLiteral("  and ") + kinds + object,
        QStringLiteral("union all"),
        columns,
        QStringLiteral("from RDB$User_Privileges m"),
        QStringLiteral("join RDB$User_Privileges p on p.RDB$User = m.RDB$Relation_Name"),
        QStringLiteral("where m.RDB$User = :User and m.RDB$User_Type = 8 and "
                       "m.RDB$Privilege = 'M'"),
        QStringLiteral("  and p.RDB$User_Type = 13 and ") + kinds + object,
    };
    if (oneObject)
        return lines;
    lines << QStringLiteral("union all")
          << QStringLiteral(
                 "select r.RDB$Role_Name, iif(coalesce(r.RDB$System_Flag, 0) = 0, 0, 1), "
                 "r.RDB$Role_Name, 13,")
          << QStringLiteral("  m.RDB$Privilege, m.RDB$Grantor, m.RDB$Grant_Option, "
                            "m.RDB$Field_Name") +
                 (systemPrivileges
                      ? QStringLiteral(", cast(hex_encode(r.RDB$System_Privileges) as varchar(16))")
                      : QString())
          << QStringLiteral("from RDB$Roles r")
          << QStringLiteral("left join RDB$User_Privileges m on m.RDB$User = :User and "
                            "m.RDB$User_Type = ") +
                 memberTypeOf(QStringLiteral(":User"), odsMajor) + QStringLiteral(" and")
          << QStringLiteral("  m.RDB$Privilege = 'M' and m.RDB$Object_Type = 13 and "
                            "m.RDB$Relation_Name = r.RDB$Role_Name");
    return lines;
}

void setUpPrivilegeDetailsQuery(db::Query& query, int odsMajor, bool oneObject) {
    const int width = nameFieldWidth(odsMajor);
    query.sql() = privilegeDetailsQueryText(oneObject, odsMajor);
    query.addField(QStringLiteral("RDB$USER"), width);
    query.addField(QStringLiteral("RDB$USER_TYPE"), 6);
    query.addField(QLatin1String(PrivilegeRelationColumn), width);
    query.addField(QLatin1String(PrivilegeObjectTypeColumn), 6);
    query.addField(QLatin1String(PrivilegeColumn), PrivilegeWidth);
    query.addField(QStringLiteral("RDB$GRANTOR"), width);
    query.addField(QStringLiteral("RDB$GRANT_OPTION"), 6);
    query.addField(QStringLiteral("RDB$FIELD_NAME"), width);
    if (odsMajor >= Firebird4Ods && !oneObject)
        query.addField(QLatin1String(SystemPrivilegesColumn), 16);
}

namespace {

// RDB$OBJECT_TYPE of a role: the records of the role list.
constexpr int RoleObjectType = 13;

void addOnce(QStringList& list, const QString& value) {
    if (!list.contains(value))
        list << value;
}

// Names as the records bring them, made into text once per name: consecutive records mostly
// repeat the one before (the same object, grantor, holder), and names that come again later
// share one copy.
class NameTexts {
public:
    const QString& text(QByteArrayView bytes) {
        if (bytes != QByteArrayView(lastBytes_)) {
            auto found = shared_.constFind(QByteArray::fromRawData(bytes.data(), bytes.size()));
            if (found == shared_.constEnd())
                found = shared_.insert(bytes.toByteArray(), QString::fromUtf8(bytes));
            lastBytes_ = found.key(); // shared, not copied
            lastText_ = *found;
        }
        return lastText_;
    }

private:
    QByteArray lastBytes_;
    QString lastText_;
    QHash<QByteArray, QString> shared_;
};

// Runs `query` (set up and bound by the caller) and applies its records to the rows, silently:
// a record of the grantee itself on the whole object ticks its box and names its grantor; one
// on a column names the column; one of PUBLIC or of a role names that holder as the source.
// A record of the role list (object type 13) goes to `roles` when given. The boxes of the rows
// concerned must have been unticked by the caller.
void applyDetails(RowList& rows, db::Query& query, const QString& grantee,
                  const std::function<void()>& pause, std::vector<RoleMembership>* roles) {
    int done = 0;
    const auto step = [&] {
        if (pause && ++done % PauseEvery == 0)
            pause();
    };
    // What the records say of the boxes, gathered before they are applied (records come in any
    // order: a whole-object grant and column grants of the same letter, several grantors ...),
    // and the boxes held on the whole object.
    QHash<quint32, BoxDetail> details;
    std::vector<quint32> whole;
    const int userField = query.fieldIndex(QStringLiteral("RDB$USER"));
    const int userTypeField = query.fieldIndex(QStringLiteral("RDB$USER_TYPE"));
    const int relationField = query.fieldIndex(QLatin1String(PrivilegeRelationColumn));
    const int typeField = query.fieldIndex(QLatin1String(PrivilegeObjectTypeColumn));
    const int privilegeField = query.fieldIndex(QLatin1String(PrivilegeColumn));
    const int grantorField = query.fieldIndex(QStringLiteral("RDB$GRANTOR"));
    const int optionField = query.fieldIndex(QStringLiteral("RDB$GRANT_OPTION"));
    const int columnField = query.fieldIndex(QStringLiteral("RDB$FIELD_NAME"));
    int privilegesField = -1;
    if (roles) {
        try {
            privilegesField = query.fieldIndex(QLatin1String(SystemPrivilegesColumn));
        } catch (const Error&) {
            // Before ODS 13: roles hold no system privileges.
        }
    }
    const QByteArray granteeBytes = grantee.toUtf8();
    NameTexts holders;
    NameTexts grantors;
    NameTexts columns;
    std::optional<ObjectKind> lastKind;
    QByteArray lastRelation;
    TfrTable* lastRow = nullptr;
    NameTexts roleNames;
    QHash<QString, size_t> roleAt;
    db::forEachRecord(query, [&] {
        const int type = int(query.integer(typeField).value_or(0));
        if (type == RoleObjectType) {
            if (roles) {
                const QString& role = roleNames.text(query.bytes(userField));
                auto at = roleAt.constFind(role);
                if (at == roleAt.constEnd()) {
                    at = roleAt.insert(role, roles->size());
                    roles->push_back({role,
                                      query.integer(userTypeField).value_or(0) != 0,
                                      false,
                                      false,
                                      false,
                                      {}});
                }
                RoleMembership& membership = (*roles)[*at];
                if (query.bytes(privilegeField) == QByteArrayView("M")) {
                    membership.member = true;
                    if (query.integer(optionField).value_or(0) != 0)
                        membership.admin = true;
                    if (query.bytes(columnField) == QByteArrayView("D"))
                        membership.defaultRole = true;
                }
                if (privilegesField >= 0 && !membership.system &&
                    membership.systemPrivileges.isEmpty())
                    membership.systemPrivileges =
                        systemPrivilegeNames(query.bytes(privilegesField));
            }
            step();
            return;
        }
        const auto kind = objectKindOfType(type);
        const QByteArrayView privilege = query.bytes(privilegeField);
        TfrTable* row = nullptr;
        if (kind && !privilege.isEmpty()) {
            // The records of one object mostly come together (its letters, granted at once).
            const QByteArrayView relation = query.bytes(relationField);
            if (kind != lastKind || relation != QByteArrayView(lastRelation)) {
                lastRow = rows.findLastByName(*kind, relation,
                                              [&] { return query.field(relationField); });
                lastKind = kind;
                lastRelation = relation.toByteArray();
            }
            row = lastRow;
        }
        const auto box =
            row ? boxForObjectPrivilege(*kind, QLatin1Char(privilege.front())) : std::nullopt;
        if (box) {
            const quint32 key = RowList::detailKey(row->index(), *box);
            BoxDetail& detail = details[key];
            const QByteArrayView holder = query.bytes(userField);
            if (holder == QByteArrayView(granteeBytes)) {
                const QByteArrayView column = query.bytes(columnField);
                if (column.isEmpty()) {
                    if (detail.grantors.isEmpty())
                        whole.push_back(key);
                    addOnce(detail.grantors, grantors.text(query.bytes(grantorField)));
                    if (query.integer(optionField).value_or(0) == 1)
                        detail.grantOption = true;
                } else {
                    const QString& name = columns.text(column);
                    addOnce(detail.columns, name);
                    if (query.integer(optionField).value_or(0) == 1)
                        addOnce(detail.optionColumns, name);
                }
            } else {
                addOnce(detail.sources, holders.text(holder));
            }
        }
        step();
    });
    for (quint32 key : whole) {
        details[key].columns.clear(); // the whole object holds it: no column is told apart
        details[key].optionColumns.clear();
        rows.at(int(key / BoxCount)).setChecked(Box(key % BoxCount), true);
        step();
    }
    rows.setDetails(std::move(details));
    if (roles) // in the server's order of the names: their bytes'
        std::sort(roles->begin(), roles->end(),
                  [](const RoleMembership& a, const RoleMembership& b) {
                      return a.role.toUtf8() < b.role.toUtf8();
                  });
}

void uncheck(TfrTable& row) {
    for (Box box : {Box::S, Box::U, Box::I, Box::D, Box::R, Box::X})
        row.setChecked(box, false);
}

} // namespace

void readPrivilegeDetails(RowList& rows, db::Query& query, const QString& granteeName,
                          const std::function<void()>& pause, std::vector<RoleMembership>* roles) {
    UpdatingScope loading(rows, false);
    for (int i : rows.takeTicked())
        uncheck(rows.at(i));
    rows.clearDetails();
    query.setParam(QStringLiteral("User"), granteeName);
    if (roles)
        roles->clear();
    applyDetails(rows, query, granteeName, pause, roles);
}

void readRowPrivilegeDetails(RowList& rows, db::Query& query, const QString& granteeName,
                             int index) {
    UpdatingScope loading(rows);
    TfrTable& row = rows.at(index);
    uncheck(row);
    rows.clearDetails(index);
    query.setParam(QStringLiteral("User"), granteeName);
    query.setParam(QStringLiteral("Object"), row.laTableName.caption);
    query.setParam(QStringLiteral("ObjectType"), QString::number(objectTypeOf(row.Kind)));
    applyDetails(rows, query, granteeName, {}, nullptr);
}

} // namespace kestrel::editor
