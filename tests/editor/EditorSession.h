#pragma once

#include "db/Database.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "editor/RowList.h"
#include "editor/StatementHost.h"
#include "editor/TfrTable.h"
#include "support/RecordingHost.h"
#include "support/TestServer.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace kestrel::test {

// A working database (dialect 1 unless told) on the private server (the fixtures' objects),
// connected the way the program connects, with its transaction active and one row per table, view
// and procedure, read by the program's own queries and named as the server delivers them. The
// rows' statements go through the program's StatementHost (sqExec in the working transaction);
// `host` records them on the way.
class EditorSession {
public:
    // Creates the database (SQL dialect `dialect`) and the rows. `extraSql` runs (committed, in
    // that dialect) before the connection.
    EditorSession(const TestServer& server, const QStringList& extraSql = {}, int dialect = 1);
    ~EditorSession();

    const QString& path() const { return path_; }

    // Appends a row for `name` (padded to 31 like the server pads it) without asking the
    // database; for objects that do not exist or names no server would deliver.
    editor::TfrTable& addRow(editor::ObjectKind kind, const QString& name);
    // The row whose caption, trimmed, is `name`.
    editor::TfrTable& row(const QString& name);

    // Commits the working transaction, starts it again and returns what `grantee` holds, as
    // fixtures::privilegesOf gives it ("CUSTOMER:S").
    QSet<QString> committedPrivileges(const QString& grantee = QStringLiteral("JOHN"));
    // The privilege table after a commit (fixtures::privilegeTable), one
    // "USER:OBJECT:LETTER:GRANT_OPTION[:FIELD]" per record.
    QStringList committedPrivilegeTable();

    const TestServer& server;
    db::Database dbMain;
    db::Transaction trMain;
    db::Statement sqExec;
    db::Query quPrivileges;
    editor::StatementHost statements;
    RecordingHost host;
    editor::RowList rows;

private:
    void loadRows(const QStringList& select, editor::ObjectKind kind);
    void commit();
    QString path_;
};

// The boxes of a row as text: the captions of the checked ones in box order, "-" for none.
QString boxesOf(const editor::TfrTable& row);

} // namespace kestrel::test
