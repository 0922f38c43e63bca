#include "editor/PrivilegeReader.h"

#include "core/Error.h"
#include "db/Query.h"
#include "editor/CatalogQueries.h"
#include "editor/DdlPrivilege.h"
#include "editor/DetailGathering.h"
#include "editor/PrivilegeStatement.h"
#include "editor/SqlName.h"
#include "editor/UpdatingScope.h"

#include <algorithm>
#include <cstring>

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

// Ticks the box of the record `quPrivileges` stands on (readPrivileges).
void tickRecord(RowList& rows, db::Query& quPrivileges) {
    if (TfrTable* row = rows.findLast(quPrivileges.field(QLatin1String(PrivilegeRelationColumn)))) {
        const QString privilege = quPrivileges.field(QLatin1String(PrivilegeColumn));
        if (!privilege.isEmpty())
            if (const auto box = boxForPrivilege(privilege.front()))
                row->setChecked(*box, true);
    }
}

} // namespace

void readPrivileges(RowList& rows, db::Query& quPrivileges, const QString& userName) {
    loadRecords(rows, quPrivileges, userName, [&] { tickRecord(rows, quPrivileges); });
}

void openPrivileges(db::Query& quPrivileges, const QString& userName) {
    quPrivileges.setParam(QStringLiteral("User"), userName);
    db::openOrClose(quPrivileges);
}

void applyPrivileges(RowList& rows, db::Query& quPrivileges) {
    UpdatingScope loading(rows, false);
    const TfrTable::BoxStates none{};
    for (int i : rows.takeTicked())
        rows.at(i).setBoxStates(none);
    db::forEachRemainingRecord(quPrivileges, [&] { tickRecord(rows, quPrivileges); });
}

namespace {

// Every letter that ticks a box (boxForObjectPrivilege): the letters of a group of records,
// gathered into one.
constexpr const char* BoxLetters = "SIUDRXGCLO";

} // namespace

int roleSlotsFor(int odsMajor, qsizetype roles) {
    if (odsMajor < Firebird4Ods)
        return 0;
    int roleSlots = DefaultRoleSlots;
    while (roleSlots < roles)
        roleSlots *= 2;
    return roleSlots;
}

QStringList privilegeDetailsQueryText(bool oneObject, int odsMajor, int roleSlots) {
    // Three selects, each found through the index on RDB$User, rather than one select whose
    // alternatives make the server read every record of the table at every reading.
    // One object: its records, and for a DDL privilege's row (ObjectType -1) the records of its
    // kind of object (SQL$TABLES: create, alter any, drop any).
    const QString object =
        oneObject ? QStringLiteral(" and p.RDB$Relation_Name = :Object and "
                                   "(p.RDB$Object_Type = :ObjectType or p.RDB$Object_Type >= %1)")
                        .arg(FirstDdlObjectType)
                  : QString();
    // From ODS 13 the role list's records bring the role's system privileges in a column of
    // their own; the other records leave it null.
    const bool systemPrivileges = odsMajor >= Firebird4Ods && !oneObject;
    // The records of one holder, object, grantor, grant option and column come as one, their
    // letters joined, and the names without their blank padding: a grantee holding everything
    // on an object costs the wire one short record instead of five padded ones (the client
    // library asks for at most a thousand records a round trip, fewer when they are long).
    QString letters;
    for (const char* letter = BoxLetters; *letter; ++letter)
        letters += QStringLiteral("%1max(iif(p.RDB$Privilege = '%2', '%2', ''))")
                       .arg(letters.isEmpty() ? QString() : QStringLiteral(" || "))
                       .arg(QLatin1Char(*letter));
    const QString columns =
        QStringLiteral("select trim(trailing from p.RDB$User) as RDB$User, p.RDB$User_Type, "
                       "trim(trailing from p.RDB$Relation_Name) as RDB$Relation_Name, "
                       "p.RDB$Object_Type,") +
        QStringLiteral("\n  ") + letters +
        QStringLiteral(" as RDB$Privilege,\n  trim(trailing from p.RDB$Grantor) as RDB$Grantor, "
                       "p.RDB$Grant_Option, "
                       "trim(trailing from p.RDB$Field_Name) as RDB$Field_Name") +
        (systemPrivileges ? QStringLiteral(", cast(null as varchar(16)) as System_Privileges")
                          : QString());
    const QString groups =
        QStringLiteral("group by p.RDB$User, p.RDB$User_Type, p.RDB$Relation_Name, "
                       "p.RDB$Object_Type, p.RDB$Grantor, p.RDB$Grant_Option, p.RDB$Field_Name");
    const QString kinds = objectKindsCondition(QStringLiteral("p."));
    QStringList lines{
        columns,
        QStringLiteral("from RDB$User_Privileges p"),
        QStringLiteral("where p.RDB$User = :User and p.RDB$User_Type = :UserType"),
        QStringLiteral("  and ") + kinds + object,
        groups,
        QStringLiteral("union all"),
        columns,
        QStringLiteral("from RDB$User_Privileges p"),
        QStringLiteral("where p.RDB$User = 'PUBLIC' and p.RDB$User_Type = 8"),
        QStringLiteral("  and ") + kinds + object,
        groups,
        QStringLiteral("union all"),
        columns,
    };
    if (roleSlots > 0) {
        // The roles that reach the grantee, as the role graph found them (a role granted to a
        // role, to any depth), each looked up through the index on RDB$User.
        QStringList markers;
        for (int i = 1; i <= roleSlots; ++i)
            markers << QStringLiteral(":Role%1").arg(i);
        lines << QStringLiteral("from RDB$User_Privileges p")
              << QStringLiteral("where p.RDB$User in (%1) and p.RDB$User_Type = 13")
                     .arg(markers.join(QStringLiteral(", ")))
              << QStringLiteral("  and ") + kinds + object << groups;
    } else {
        lines << QStringLiteral("from RDB$User_Privileges m")
              << QStringLiteral("join RDB$User_Privileges p on p.RDB$User = m.RDB$Relation_Name")
              << QStringLiteral("where m.RDB$User = :User and m.RDB$User_Type = :UserType and "
                                "m.RDB$Privilege = 'M'")
              << QStringLiteral("  and p.RDB$User_Type = 13 and ") + kinds + object << groups;
    }
    if (oneObject)
        return lines;
    lines << QStringLiteral("union all")
          << QStringLiteral("select trim(trailing from r.RDB$Role_Name), "
                            "iif(coalesce(r.RDB$System_Flag, 0) = 0, 0, 1), "
                            "trim(trailing from r.RDB$Role_Name), 13,")
          << QStringLiteral("  trim(trailing from m.RDB$Privilege), "
                            "trim(trailing from m.RDB$Grantor), m.RDB$Grant_Option, "
                            "trim(trailing from m.RDB$Field_Name)") +
                 (systemPrivileges
                      ? QStringLiteral(", cast(hex_encode(r.RDB$System_Privileges) as varchar(16))")
                      : QString())
          << QStringLiteral("from RDB$Roles r")
          << QStringLiteral("left join RDB$User_Privileges m on m.RDB$User = :User and "
                            "m.RDB$User_Type = :UserType and")
          << QStringLiteral("  m.RDB$Privilege = 'M' and m.RDB$Object_Type = 13 and "
                            "m.RDB$Relation_Name = r.RDB$Role_Name");
    return lines;
}

void setUpPrivilegeDetailsQuery(db::Query& query, int odsMajor, bool oneObject, int roleSlots) {
    const int width = nameFieldWidth(odsMajor);
    query.sql() = privilegeDetailsQueryText(oneObject, odsMajor, roleSlots);
    query.clearFields();
    query.addField(QStringLiteral("RDB$USER"), width);
    query.addField(QStringLiteral("RDB$USER_TYPE"), 6);
    query.addField(QLatin1String(PrivilegeRelationColumn), width);
    query.addField(QLatin1String(PrivilegeObjectTypeColumn), 6);
    query.addField(QLatin1String(PrivilegeColumn), int(std::strlen(BoxLetters)));
    query.addField(QStringLiteral("RDB$GRANTOR"), width);
    query.addField(QStringLiteral("RDB$GRANT_OPTION"), 6);
    query.addField(QStringLiteral("RDB$FIELD_NAME"), width);
    if (odsMajor >= Firebird4Ods && !oneObject)
        query.addField(QLatin1String(SystemPrivilegesColumn), 16);
}

namespace {

// RDB$OBJECT_TYPE of a role: the records of the role list.
constexpr int RoleObjectType = 13;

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

// The records of the role list (object type 13): one membership per role, in the order of
// the first record of each, then sorted (finish).
class RoleRecords {
public:
    RoleRecords(db::Query& query, std::vector<RoleMembership>& roles)
        : query_(query), roles_(roles), userField_(query.fieldIndex(QStringLiteral("RDB$USER"))),
          userTypeField_(query.fieldIndex(QStringLiteral("RDB$USER_TYPE"))),
          privilegeField_(query.fieldIndex(QLatin1String(PrivilegeColumn))),
          optionField_(query.fieldIndex(QStringLiteral("RDB$GRANT_OPTION"))),
          columnField_(query.fieldIndex(QStringLiteral("RDB$FIELD_NAME"))) {
        try {
            privilegesField_ = query.fieldIndex(QLatin1String(SystemPrivilegesColumn));
        } catch (const Error&) {
            // Before ODS 13: roles hold no system privileges.
        }
    }

    // The query's current record, one of the role list.
    void add() {
        const QString& role = names_.text(query_.bytes(userField_));
        auto at = roleAt_.constFind(role);
        if (at == roleAt_.constEnd()) {
            at = roleAt_.insert(role, roles_.size());
            roles_.push_back(
                {role, query_.integer(userTypeField_).value_or(0) != 0, false, false, false, {}});
        }
        RoleMembership& membership = roles_[*at];
        if (query_.bytes(privilegeField_) == QByteArrayView("M")) {
            membership.member = true;
            if (query_.integer(optionField_).value_or(0) != 0)
                membership.admin = true;
            if (query_.bytes(columnField_) == QByteArrayView("D"))
                membership.defaultRole = true;
        }
        if (privilegesField_ >= 0 && !membership.system && membership.systemPrivileges.isEmpty())
            membership.systemPrivileges = systemPrivilegeNames(query_.bytes(privilegesField_));
    }

    // In the server's order of the names: their bytes'.
    void finish() {
        std::sort(roles_.begin(), roles_.end(),
                  [](const RoleMembership& a, const RoleMembership& b) {
                      return serverNameLess(a.role, b.role);
                  });
    }

private:
    db::Query& query_;
    std::vector<RoleMembership>& roles_;
    const int userField_;
    const int userTypeField_;
    const int privilegeField_;
    const int optionField_;
    const int columnField_;
    int privilegesField_ = -1;
    NameTexts names_;
    QHash<QString, size_t> roleAt_;
};

// What the records of object privileges say of the rows' boxes, gathered first (records come
// in any order: a whole-object grant and column grants of the same letter, several grantors
// ...) and then applied at once: a record of the grantee itself on the whole object ticks its
// box and names its grantor; one on a column names the column; one of PUBLIC or of a role names
// that holder as the source.
class BoxRecords {
public:
    // With `oneRow`, the query is of that row's object alone: its records go to it, whatever its
    // caption (the rows of one object's grantees are captioned by their grantees).
    BoxRecords(RowList& rows, db::Query& query, const Grantee& grantee, const RoleReach& reach,
               TfrTable* oneRow)
        : rows_(rows), query_(query), granteeBytes_(grantee.name.toUtf8()),
          granteeType_(userTypeOf(grantee.kind)), reach_(reach), oneRow_(oneRow),
          userField_(query.fieldIndex(QStringLiteral("RDB$USER"))),
          userTypeField_(query.fieldIndex(QStringLiteral("RDB$USER_TYPE"))),
          relationField_(query.fieldIndex(QLatin1String(PrivilegeRelationColumn))),
          privilegeField_(query.fieldIndex(QLatin1String(PrivilegeColumn))),
          grantorField_(query.fieldIndex(QStringLiteral("RDB$GRANTOR"))),
          optionField_(query.fieldIndex(QStringLiteral("RDB$GRANT_OPTION"))),
          columnField_(query.fieldIndex(QStringLiteral("RDB$FIELD_NAME"))) {}

    // The query's current record, of object type `type`: each of its letters.
    void add(int type) {
        for (const char letter : query_.bytes(privilegeField_))
            add(type, QLatin1Char(letter));
    }

    // Ticks the boxes held on the whole object and hands the details to the rows; `step` after
    // each box ticked.
    void apply(const std::function<void()>& step) { gathered_.apply(rows_, step); }

private:
    // One letter of the current record.
    void add(int type, QLatin1Char letter) {
        auto kind = objectKindOfType(type);
        TfrTable* row = nullptr;
        if (kind) {
            row = oneRow_ ? oneRow_ : rowOf(*kind);
        } else if (type >= FirstDdlObjectType) {
            // A DDL privilege: the row of its relation's kind of object and its letter.
            const auto caption = ddlCaptionOf(query_.bytes(relationField_), letter);
            if (!caption)
                return;
            kind = ObjectKind::Ddl;
            row = rows_.findLast(ObjectKind::Ddl, *caption);
        } else {
            return;
        }
        const auto box = row ? boxForObjectPrivilege(*kind, letter) : std::nullopt;
        if (!box)
            return;
        const QByteArrayView holder = query_.bytes(userField_);
        const bool option = query_.integer(optionField_).value_or(0) == 1;
        if (holder != QByteArrayView(granteeBytes_) ||
            query_.integer(userTypeField_).value_or(-1) != granteeType_) {
            for (const RightSource& source : sourcesOf(holder))
                gathered_.noteSource(row->index(), *box, source);
            return;
        }
        const QString& grantor = grantors_.text(query_.bytes(grantorField_));
        const QByteArrayView column = query_.bytes(columnField_);
        gathered_.note(row->index(), *box, grantor, option,
                       column.isEmpty() ? QString() : columns_.text(column));
    }

    // The ways the rights of `holder` reach the grantee, found once per holder.
    const std::vector<RightSource>& sourcesOf(QByteArrayView holder) {
        const QString& name = holders_.text(holder);
        auto found = sources_.constFind(name);
        if (found == sources_.constEnd())
            found = sources_.insert(name, reach_.sourcesOf(name));
        return *found;
    }

    // The row of the current record's object; the records of one object mostly come together
    // (its letters, granted at once), so the last one found is kept.
    TfrTable* rowOf(ObjectKind kind) {
        const QByteArrayView relation = query_.bytes(relationField_);
        if (kind != lastKind_ || relation != QByteArrayView(lastRelation_)) {
            lastRow_ = rows_.findLastByName(kind, relation, [&] {
                // A row's caption is the name as a CHAR column brings it, blank-padded.
                return query_.field(relationField_)
                    .leftJustified(query_.fieldWidth(relationField_), QLatin1Char(' '));
            });
            lastKind_ = kind;
            lastRelation_ = relation.toByteArray();
        }
        return lastRow_;
    }

    RowList& rows_;
    db::Query& query_;
    const QByteArray granteeBytes_;
    const int granteeType_;
    const RoleReach& reach_;
    TfrTable* const oneRow_;
    const int userField_;
    const int userTypeField_;
    const int relationField_;
    const int privilegeField_;
    const int grantorField_;
    const int optionField_;
    const int columnField_;
    DetailGathering gathered_;
    NameTexts holders_;
    QHash<QString, std::vector<RightSource>> sources_;
    NameTexts grantors_;
    NameTexts columns_;
    std::optional<ObjectKind> lastKind_;
    QByteArray lastRelation_;
    TfrTable* lastRow_ = nullptr;
};

// Runs `query` (set up and bound by the caller) and applies its records to the rows, silently
// (BoxRecords); a record of the role list (object type 13) goes to `roles` when given
// (RoleRecords). The boxes of the rows concerned must have been unticked by the caller.
void applyDetails(RowList& rows, db::Query& query, const Grantee& grantee, const RoleReach& reach,
                  const std::function<void()>& pause, std::vector<RoleMembership>* roles,
                  TfrTable* oneRow = nullptr, bool opened = false) {
    int done = 0;
    const auto step = [&] {
        if (pause && ++done % PauseEvery == 0)
            pause();
    };
    const int typeField = query.fieldIndex(QLatin1String(PrivilegeObjectTypeColumn));
    BoxRecords boxes(rows, query, grantee, reach, oneRow);
    std::optional<RoleRecords> roleRecords;
    if (roles)
        roleRecords.emplace(query, *roles);
    const auto each = [&] {
        const int type = int(query.integer(typeField).value_or(0));
        if (type != RoleObjectType)
            boxes.add(type);
        else if (roleRecords)
            roleRecords->add();
        step();
    };
    if (opened)
        db::forEachRemainingRecord(query, each);
    else
        db::forEachRecord(query, each);
    boxes.apply(step);
    if (roleRecords)
        roleRecords->finish();
}

void uncheck(TfrTable& row) {
    for (Box box : PrivilegeBoxes)
        row.setChecked(box, false);
}

void bindGrantee(db::Query& query, const Grantee& grantee) {
    query.setParam(QStringLiteral("User"), grantee.name);
    query.setParam(QStringLiteral("UserType"), QString::number(userTypeOf(grantee.kind)));
}

} // namespace

void bindRoleSlots(db::Query& query, const QStringList& roles, int roleSlots) {
    // The empty name, which no record holds, fills the roleSlots no role takes.
    for (int i = 0; i < roleSlots; ++i)
        query.setParam(QStringLiteral("Role%1").arg(i + 1),
                       i < roles.size() ? roles[i] : QString());
}

void readPrivilegeDetails(RowList& rows, db::Query& query, const Grantee& grantee,
                          const std::function<void()>& pause, std::vector<RoleMembership>* roles,
                          const RoleReach& reach) {
    UpdatingScope loading(rows, false);
    for (int i : rows.takeTicked())
        uncheck(rows.at(i));
    rows.clearDetails();
    bindGrantee(query, grantee);
    if (roles)
        roles->clear();
    applyDetails(rows, query, grantee, reach, pause, roles);
}

void openPrivilegeDetails(db::Query& query, const Grantee& grantee) {
    bindGrantee(query, grantee);
    query.open();
}

void clearPrivilegeDetails(RowList& rows) {
    UpdatingScope loading(rows, false);
    for (int i : rows.takeTicked())
        uncheck(rows.at(i));
    rows.clearDetails();
}

void applyPrivilegeDetails(RowList& rows, db::Query& query, const Grantee& grantee,
                           std::vector<RoleMembership>* roles, const RoleReach& reach) {
    clearPrivilegeDetails(rows);
    UpdatingScope loading(rows, false);
    if (roles)
        roles->clear();
    applyDetails(rows, query, grantee, reach, {}, roles, nullptr, true);
}

void openRowPrivilegeDetails(db::Query& query, const Grantee& grantee, const TfrTable& row) {
    bindGrantee(query, grantee);
    query.setParam(QStringLiteral("Object"), row.Kind == ObjectKind::Ddl
                                                 ? ddlRelationOf(row.laTableName.caption)
                                                 : row.object());
    query.setParam(QStringLiteral("ObjectType"), QString::number(objectTypeOf(row.Kind)));
    db::openOrClose(query);
}

void applyRowPrivilegeDetails(RowList& rows, db::Query& query, const Grantee& grantee, int index,
                              const RoleReach& reach) {
    UpdatingScope loading(rows);
    TfrTable& row = rows.at(index);
    uncheck(row);
    rows.clearDetails(index);
    applyDetails(rows, query, grantee, reach, {}, nullptr,
                 row.Kind == ObjectKind::Ddl ? nullptr : &row, true);
}

void readRowPrivilegeDetails(RowList& rows, db::Query& query, const Grantee& grantee, int index,
                             const RoleReach& reach) {
    openRowPrivilegeDetails(query, grantee, rows.at(index));
    applyRowPrivilegeDetails(rows, query, grantee, index, reach);
}

} // namespace kestrel::editor
