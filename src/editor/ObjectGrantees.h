#pragma once

#include "editor/Box.h"
#include "editor/Grantee.h"
#include "editor/ObjectKind.h"
#include "editor/RoleGraph.h"
#include "editor/RowHost.h"
#include "editor/RowList.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace kestrel::db {
class Query;
}

namespace kestrel::editor {

// The grantees of one object: a row per grantee that holds something on it, each with the
// object's boxes and the same marks as the rows of one grantee (grantors, grant option, columns,
// rights through PUBLIC and roles).

// Whether a row of `kind` can show its grantees: every object kind; not a DDL privilege (its
// records are of a kind of object, not of one object).
bool hasObjectGrantees(ObjectKind kind);

// The query of every record on one object, parameters Object (its name) and ObjectType (its
// RDB$OBJECT_TYPE, objectTypeOf), found through the index on RDB$RELATION_NAME: each record with
// the grantee that holds it (RDB$USER, RDB$USER_TYPE). One round trip for the whole list; what
// a role's records give its members comes from the role graph.
QStringList objectGranteesQueryText();
// Gives `query` that text and declares its fields at the name width of ODS `odsMajor`.
void setUpObjectGranteesQuery(db::Query& query, int odsMajor);

// The caption of a grantee's row: its name and kind, "ANNA  — пользователь", "R_DEV  — роль";
// PUBLIC "PUBLIC  — все пользователи".
QString objectGranteeCaption(const Grantee& grantee);
// The kind as that caption names it: granteeKindLabel, for PUBLIC "все пользователи".
QString objectGranteeKind(const Grantee& grantee);

// The rows' host of one object's grantees: row i names grantees()[i] and every row the object
// (objectOf); the statements go through `statements` (the program's StatementHost, so that they
// are logged and sent in its working transaction as the other rows' are), in its dialect and
// as its login. A written row is handed to the reread function; the cursor and the repaint go
// to the view (none until set).
class ObjectGranteeHost final : public RowHost {
public:
    // `statements` is not owned and must outlive the host.
    ObjectGranteeHost(RowHost& statements, ObjectKind kind, const QString& object)
        : statements_(statements), kind_(kind), object_(object) {}

    ObjectKind kind() const { return kind_; }
    // The object's name exactly as its row in the main list holds it.
    const QString& object() const { return object_; }

    const std::vector<Grantee>& grantees() const { return grantees_; }
    void setGrantees(std::vector<Grantee> grantees) { grantees_ = std::move(grantees); }
    // The row of `grantee` (name and kind), or -1.
    int rowOf(const Grantee& grantee) const;

    void setView(RowView* view) { view_ = view; }
    // What a written row asks for: `reread`'s reading (none by default).
    void setReread(std::function<RowReading(int)> reread) { reread_ = std::move(reread); }

    void execStatement(const QString& sql) override { statements_.execStatement(sql); }
    void execStatements(const QStringList& statements) override {
        statements_.execStatements(statements);
    }
    void execBlock(const QString& block, const QStringList& statements) override {
        statements_.execBlock(block, statements);
    }
    // Through the host of the statements, with this host's reading after it; the view hears of
    // the change as sent and as answered too.
    void sendChange(const QStringList& statements, RowReading after, ChangeDone done) override;
    RowReading readingAfter(int index) override;
    QString currentUser() const override { return statements_.currentUser(); }
    int dialect() const override { return statements_.dialect(); }
    void rowWritten(int index) override;
    // No row names the rows' own grantee: these name the grantee of each row (granteeOf).
    QString userText() const override { return QString(); }
    Grantee grantee() const override { return Grantee{}; }
    Grantee granteeOf(int index) const override { return grantees_.at(size_t(index)); }
    const QString& objectOf(int, const QString&) const override { return object_; }
    void setBusyCursor(bool busy) override;
    void rowChanged(int index) override;

private:
    RowHost& statements_;
    ObjectKind kind_;
    QString object_;
    std::vector<Grantee> grantees_;
    RowView* view_ = nullptr;
    std::function<RowReading(int)> reread_;
};

// One record on an object, as the query of setUpObjectGranteesQuery reads it.
struct ObjectGranteeRecord {
    Grantee grantee; // who holds it
    Box box = Box::S;
    QString grantor;
    bool grantOption = false;
    QString column;
};
// Reads every record on the object of `kind` named `object` (as its row holds the name) through
// `query` (set up by setUpObjectGranteesQuery on the working database and transaction), leaving
// out those no row of the kind can show. Touches no row: an operation of the client library's
// thread may run it. Throws Error.
std::vector<ObjectGranteeRecord> readObjectGranteeRecords(ObjectKind kind, const QString& object,
                                                          db::Query& query);
// Makes the rows anew from the `records` on the host's object: one per grantee that holds a
// record on it itself, and one per grantee of `shown` (held or not: those the user added), sorted
// by name, the kinds of one name in the order of GranteeKinds; each of the object's kind,
// captioned objectGranteeCaption. A user and a role are marked sharedName where `known` (the
// database's grantees, sorted by name) holds a user and a role of that name, or where both hold
// a record here. Then the boxes and their details as readPrivilegeDetails gives them for each
// grantee: ticked where it holds the privilege on the whole object, the grantors, the grant
// option, the columns, and as sources PUBLIC (on every row but PUBLIC's) and every role whose
// rights reach the row's grantee by `roles` (its memberships, and roles granted to those roles),
// with each chain, as the rows of one grantee tell them. No call to the server. The host's
// grantees are those of the rows.
void makeObjectGranteeRows(RowList& rows, ObjectGranteeHost& host,
                           const std::vector<ObjectGranteeRecord>& records,
                           const std::vector<Grantee>& shown, const std::vector<Grantee>& known,
                           const RoleGraph& roles);
// Empties the rows and the host's grantees (after a failed reading).
void clearObjectGrantees(RowList& rows, ObjectGranteeHost& host);

} // namespace kestrel::editor
