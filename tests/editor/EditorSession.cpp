/*
 * Builds a fresh working database for one test and connects the program's own database classes to
 * it. The constructor creates the file, runs the extra statements, connects, starts the
 * transaction and then fills the row list from the catalog. Tests work on those rows inside
 * trMain; the two committed... methods commit first and then let the fixtures read the database by
 * its path.
 */
#include "EditorSession.h"

#include "core/Error.h"
#include "editor/CatalogQueries.h"
#include "support/Fixtures.h"
#include "support/TestText.h"

namespace kestrel::test {

using editor::Box;
using editor::TfrTable;

// Members are initialized in the header's declaration order, and each of these is built from ones
// declared above it, so that order must be kept.
EditorSession::EditorSession(const TestServer& testServer, const QStringList& extraSql, int dialect)
    : server(testServer), trMain(dbMain), sqExec(dbMain, trMain), quPrivileges(dbMain, trMain),
      statements(sqExec), host(statements), rows(host) {
    server.require();
    path_ = server.remotePath(server.uniqueFileName(QStringLiteral("editor")));
    fixtures::createWorkingDatabase(server, path_, dialect);
    if (!extraSql.isEmpty())
        fixtures::runSql(server, path_, extraSql, dialect);

    dbMain.setDatabaseName(path_);
    dbMain.setLogin(server.user(), server.password());
    dbMain.setConnected(true);
    trMain.setActive(true);
    // The program's own lists of tables and views and of procedures.
    loadRows(editor::tablesQueryText(), editor::ObjectKind::TableOrView);
    // Procedures are loaded last and so come after the tables and views in the list; tests that
    // compare the order of statements rest on this.
    loadRows(editor::rowProceduresQueryText(dbMain.odsMajorVersion()),
             editor::ObjectKind::Procedure);
}

EditorSession::~EditorSession() {
    rows.clear();
    // An exception leaving a destructor would end the test program, so a failed disconnect is
    // swallowed.
    try {
        dbMain.setConnected(false);
    } catch (...) {
    }
}

void EditorSession::loadRows(const QStringList& select, editor::ObjectKind kind) {
    db::Query query(dbMain, trMain);
    // The second word of the query is taken as the column name: "select A from T" gives "A". The
    // query must therefore begin with "select" and a single plain column.
    const QString column = select.join(u' ').simplified().section(QLatin1Char(' '), 1, 1);
    query.sql() = select;
    query.addField(column, 31);
    query.open();
    for (; !query.eof(); query.next())
        addRow(kind, query.field(column));
    query.close();
}

TfrTable& EditorSession::addRow(editor::ObjectKind kind, const QString& name) {
    return rows.add(kind, padded(name));
}

TfrTable& EditorSession::row(const QString& name) {
    for (int i = 0; i < rows.count(); ++i)
        if (rows.at(i).laTableName.caption.trimmed() == name)
            return rows.at(i);
    // A name without a row throws, so a misspelled name in a test cannot go unnoticed.
    throw Error(QStringLiteral("no row for ") + name);
}

void EditorSession::commit() {
    trMain.commit();
    // The commit ends the transaction, so it is started again for the statements that may follow.
    trMain.setActive(true);
}

QSet<QString> EditorSession::committedPrivileges(const QString& grantee) {
    commit();
    // The fixtures get the server and path, not trMain, hence the commit before.
    return fixtures::privilegesOf(server, path_, grantee);
}

QStringList EditorSession::committedPrivilegeTable() {
    commit();
    using fixtures::Part;
    return fixtures::describe(
        fixtures::privilegeTable(server, path_),
        {Part::User, Part::Object, Part::Privilege, Part::GrantOption, Part::Field});
}

QString boxesOf(const TfrTable& row) {
    QStringList on;
    for (Box box : {Box::S, Box::U, Box::I, Box::D, Box::R, Box::X, Box::All})
        if (row.checked(box))
            on << editor::RowLayout::caption(box);
    return on.isEmpty() ? QStringLiteral("-") : on.join(QLatin1Char(' '));
}

} // namespace kestrel::test
