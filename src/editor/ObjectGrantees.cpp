/*
 * Shows who holds what on one object, a row per grantee. The query is set up once,
 * readObjectGranteeRecords turns its result into plain records, and makeObjectGranteeRows builds
 * the rows from them without asking the server. ObjectGranteeHost then serves those rows, passing
 * statements on to another host and telling the view about changes. Row i and grantees()[i] must
 * name the same grantee at all times, so the list of rows and the host's grantees are emptied and
 * filled together.
 */
#include "editor/ObjectGrantees.h"
#include <QCoreApplication>

#include "db/Query.h"
#include "editor/CatalogQueries.h"
#include "editor/DetailGathering.h"
#include "editor/PrivilegeReader.h"
#include "editor/UpdatingScope.h"

#include <QHash>
#include <algorithm>

namespace kestrel::editor {

bool hasObjectGrantees(ObjectKind kind) {
    return kind != ObjectKind::None && kind != ObjectKind::Ddl;
}

QStringList objectGranteesQueryText() {
    const QString privilege =
        QStringLiteral("  p.RDB$Privilege, p.RDB$Grantor, p.RDB$Grant_Option, p.RDB$Field_Name");
    // The name alone is not enough, since objects of different kinds can share one; the type picks
    // the kind.
    const QString object =
        QStringLiteral("where p.RDB$Relation_Name = :Object and p.RDB$Object_Type = :ObjectType");
    return {
        QStringLiteral("select p.RDB$User, p.RDB$User_Type,"),
        privilege,
        QStringLiteral("from RDB$User_Privileges p"),
        object,
    };
}

void setUpObjectGranteesQuery(db::Query& query, int odsMajor) {
    const int width = nameFieldWidth(odsMajor);
    query.sql() = objectGranteesQueryText();
    query.addField(QStringLiteral("RDB$USER"), width);
    query.addField(QStringLiteral("RDB$USER_TYPE"), 6);
    query.addField(QLatin1String(PrivilegeColumn), PrivilegeWidth);
    query.addField(QStringLiteral("RDB$GRANTOR"), width);
    query.addField(QStringLiteral("RDB$GRANT_OPTION"), 6);
    query.addField(QStringLiteral("RDB$FIELD_NAME"), width);
}

namespace {

bool isPublic(const Grantee& grantee) {
    return grantee.kind == GranteeKind::User && grantee.name == QLatin1String("PUBLIC");
}

// The key a grantee is found by: its name and kind, not whether its name is shared.
QString keyOf(const QString& name, GranteeKind kind) {
    // Role R_DEV gives "1:R_DEV". The digits end at the first colon, so a colon inside a name
    // cannot make two keys equal.
    return QString::number(int(kind)) + QLatin1Char(':') + name;
}

bool userOrRole(GranteeKind kind) {
    return kind == GranteeKind::User || kind == GranteeKind::Role;
}

} // namespace

QString objectGranteeCaption(const Grantee& grantee) {
    return grantee.name + QStringLiteral("  — ") + objectGranteeKind(grantee);
}

QString objectGranteeKind(const Grantee& grantee) {
    return isPublic(grantee) ? QCoreApplication::translate("ObjectGrantees", "все пользователи")
                             : granteeKindLabel(grantee.kind);
}

int ObjectGranteeHost::rowOf(const Grantee& grantee) const {
    // Compares name and kind by hand because Grantee's == also compares sharedName, which may
    // differ for the same grantee.
    for (size_t i = 0; i < grantees_.size(); ++i)
        if (grantees_[i].name == grantee.name && grantees_[i].kind == grantee.kind)
            return int(i);
    return -1;
}

void ObjectGranteeHost::sendChange(const QStringList& statements, RowReading after,
                                   ChangeDone done) {
    // The view hears of the sending before the statements go out, and of the answer before done
    // runs, whether or not the change was refused. The callback keeps a bare this, so the host
    // must still exist when the answer comes.
    if (view_)
        view_->changeSent();
    statements_.sendChange(
        statements, std::move(after),
        [this, done = std::move(done)](std::exception_ptr refused, std::exception_ptr readFailure) {
            if (view_)
                view_->changeAnswered();
            done(refused, readFailure);
        });
}

RowReading ObjectGranteeHost::readingAfter(int index) {
    // Without a reread function the result is an empty RowReading.
    return reread_ ? reread_(index) : RowReading();
}

void ObjectGranteeHost::rowWritten(int index) {
    readNow(readingAfter(index));
}

void ObjectGranteeHost::setBusyCursor(bool busy) {
    if (view_)
        view_->setBusyCursor(busy);
}

void ObjectGranteeHost::rowChanged(int index) {
    if (view_)
        view_->rowChanged(index);
}

void clearObjectGrantees(RowList& rows, ObjectGranteeHost& host) {
    rows.clear();
    host.setGrantees({});
}

std::vector<ObjectGranteeRecord> readObjectGranteeRecords(ObjectKind kind, const QString& object,
                                                          db::Query& query) {
    query.setParam(QStringLiteral("Object"), object);
    query.setParam(QStringLiteral("ObjectType"), QString::number(objectTypeOf(kind)));
    std::vector<ObjectGranteeRecord> records;
    const int userField = query.fieldIndex(QStringLiteral("RDB$USER"));
    const int userTypeField = query.fieldIndex(QStringLiteral("RDB$USER_TYPE"));
    const int privilegeField = query.fieldIndex(QLatin1String(PrivilegeColumn));
    const int grantorField = query.fieldIndex(QStringLiteral("RDB$GRANTOR"));
    const int optionField = query.fieldIndex(QStringLiteral("RDB$GRANT_OPTION"));
    const int columnField = query.fieldIndex(QStringLiteral("RDB$FIELD_NAME"));
    db::forEachRecord(query, [&] {
        const QByteArrayView privilege = query.bytes(privilegeField);
        // A null type becomes -1, which is no grantee's type, so the record is left out below.
        const auto granteeKind = granteeKindOfType(int(query.integer(userTypeField).value_or(-1)));
        if (privilege.isEmpty() || !granteeKind)
            return;
        // Only the first character counts; a letter for which this kind of object has no box drops
        // the record.
        const auto box = boxForObjectPrivilege(kind, QLatin1Char(privilege.front()));
        if (!box)
            return;
        ObjectGranteeRecord record;
        // sharedName starts false here, as one record cannot tell; makeObjectGranteeRows settles
        // it once all names are known.
        record.grantee = {QString::fromUtf8(query.bytes(userField)), *granteeKind, false};
        record.box = *box;
        record.grantor = QString::fromUtf8(query.bytes(grantorField));
        // Exactly 1 counts as the grant option; null reads as 0.
        record.grantOption = query.integer(optionField).value_or(0) == 1;
        record.column = QString::fromUtf8(query.bytes(columnField));
        records.push_back(std::move(record));
    });
    return records;
}

void makeObjectGranteeRows(RowList& rows, ObjectGranteeHost& host,
                           const std::vector<ObjectGranteeRecord>& records,
                           const std::vector<Grantee>& shown, const std::vector<Grantee>& known,
                           const RoleGraph& roles) {
    // This empties the host's grantees before shown is read, so shown must not be a reference to
    // host.grantees().
    clearObjectGrantees(rows, host);
    std::vector<Grantee> grantees;
    QHash<QString, size_t> granteeAt; // by keyOf
    const auto addGrantee = [&](const Grantee& grantee) {
        const QString key = keyOf(grantee.name, grantee.kind);
        if (!granteeAt.contains(key)) {
            granteeAt.insert(key, grantees.size());
            grantees.push_back(grantee);
        }
    };
    // The first entry of a key wins, so a shown grantee keeps its own sharedName even when a
    // record names it again.
    for (const Grantee& grantee : shown)
        addGrantee(grantee);
    for (const ObjectGranteeRecord& record : records)
        addGrantee(record.grantee);

    // A user and a role of one name: each statement must say which it names.
    const auto listed = [&](const QString& name, GranteeKind kind) {
        // The binary search needs known sorted by name; the walk after it covers the kinds of that
        // one name.
        const auto first =
            std::lower_bound(known.begin(), known.end(), name,
                             [](const Grantee& g, const QString& n) { return g.name < n; });
        for (auto it = first; it != known.end() && it->name == name; ++it)
            if (it->kind == kind)
                return true;
        return granteeAt.contains(keyOf(name, kind));
    };
    // A row can be marked without its twin having one: if user JOHN holds a record and role JOHN
    // stands only in known, the user's row still gets sharedName.
    for (Grantee& grantee : grantees)
        if (userOrRole(grantee.kind) && !isPublic(grantee))
            grantee.sharedName =
                grantee.sharedName ||
                listed(grantee.name,
                       grantee.kind == GranteeKind::User ? GranteeKind::Role : GranteeKind::User);
    std::sort(grantees.begin(), grantees.end(), [](const Grantee& a, const Grantee& b) {
        return a.name != b.name ? a.name < b.name : int(a.kind) < int(b.kind);
    });
    // Sorting moved the entries, so the old positions are stale: ZOE added first had 0 and ANNA 1,
    // now ANNA has 0 and ZOE 1.
    granteeAt.clear();
    for (size_t i = 0; i < grantees.size(); ++i)
        granteeAt.insert(keyOf(grantees[i].name, grantees[i].kind), i);

    // Set in sorted order before the rows are added in that same order, which makes each row's
    // index valid for granteeOf.
    host.setGrantees(grantees);
    for (const Grantee& grantee : grantees) // named plain: the bold of a procedure is its object's
        rows.add(host.kind(), objectGranteeCaption(grantee)).laTableName.bold = false;

    // The rows a role's rights reach, by role: every role chain from each row's grantee, as the
    // rows of one grantee tell them.
    QHash<QString, std::vector<std::pair<int, std::vector<RightSource>>>> reached;
    // Turns the graph round, from role to the rows it reaches, so that each role record below
    // needs one lookup instead of a walk for every row.
    for (int i = 0; i < int(grantees.size()); ++i) {
        const RoleReach reach = roles.reach(grantees[size_t(i)]);
        for (const QString& role : reach.roles())
            reached[role].push_back({i, reach.sourcesOf(role)});
    }

    // apply expects the list to be in its updating state; this scope holds it until the function
    // ends.
    UpdatingScope loading(rows);
    DetailGathering gathered;
    const RightSource everyone = RoleReach().sourcesOf(QStringLiteral("PUBLIC")).front();
    for (const ObjectGranteeRecord& record : records) {
        const auto at = granteeAt.constFind(keyOf(record.grantee.name, record.grantee.kind));
        if (at != granteeAt.constEnd())
            gathered.note(int(*at), record.box, record.grantor, record.grantOption, record.column);
        if (isPublic(record.grantee)) {
            // A right of PUBLIC becomes a source on the other rows, not a tick; the tick goes to
            // PUBLIC's own row through note.
            for (int i = 0; i < int(grantees.size()); ++i)
                if (!isPublic(grantees[size_t(i)]))
                    gathered.noteSource(i, record.box, everyone);
        } else if (record.grantee.isRole()) {
            // If R_DEV holds a box and ANNA is its member, ANNA's row gets that box's source once
            // per chain. A member without a row gets none here, since rows come only from records
            // and shown.
            for (const auto& [row, sources] : reached.value(record.grantee.name))
                for (const RightSource& source : sources)
                    gathered.noteSource(row, record.box, source);
        }
    }
    // Comes after the loop because a box's grantors and sources may be spread over many records.
    gathered.apply(rows);
}

} // namespace kestrel::editor
