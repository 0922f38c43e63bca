#include "EditorSession.h"

#include "core/Error.h"
#include "support/Fixtures.h"

namespace kestrel::test {

using editor::Box;
using editor::TfrTable;

void StatementHost::execStatement(const QString& sql) {
    sent << sql;
    sqExec_.sql().clear();
    sqExec_.sql() << sql;
    sqExec_.execQuery();
}

void StatementHost::setBusyCursor(bool on) {
    cursor << on;
    busy = on;
}

EditorSession::EditorSession(const TestServer& server, const QStringList& extraSql, int dialect)
    : server(server), trMain(dbMain), sqExec(dbMain, trMain), quPrivileges(dbMain, trMain),
      host(sqExec) {
    server.require();
    path_ = server.remotePath(server.uniqueFileName(QStringLiteral("editor")));
    fixtures::createWorkingDatabase(server, path_, dialect);
    if (!extraSql.isEmpty())
        fixtures::runSql(server, path_, extraSql, dialect);

    dbMain.setDatabaseName(path_);
    dbMain.params() << QStringLiteral("user_name=") + server.user()
                    << QStringLiteral("password=") + server.password();
    dbMain.setDefaultTransaction(&trMain);
    dbMain.setConnected(true);
    trMain.setActive(true);
    loadRows(QStringLiteral("select RDB$RELATION_NAME from RDB$RELATIONS where "
                            "RDB$SYSTEM_FLAG <> 1 order by RDB$RELATION_NAME"),
             1);
    loadRows(QStringLiteral("select RDB$PROCEDURE_NAME from RDB$PROCEDURES "
                            "order by RDB$PROCEDURE_NAME"),
             2);
}

EditorSession::~EditorSession() {
    rows.clear();
    try {
        dbMain.setConnected(false);
    } catch (...) {
    }
}

void EditorSession::loadRows(const QString& select, unsigned char kind) {
    db::Query query(dbMain, trMain);
    const QString column = select.section(QLatin1Char(' '), 1, 1);
    query.sql() << select;
    query.addField(column, 31);
    query.open();
    for (; !query.eof(); query.next())
        addRow(kind, query.field(column));
    query.close();
}

TfrTable& EditorSession::addRow(unsigned char kind, const QString& name) {
    auto row = std::make_unique<TfrTable>(host);
    row->objectName = QStringLiteral("frTable%1").arg(rows.count());
    row->laTableName.Tag = rows.count();
    row->laTableName.caption = name.leftJustified(31, QLatin1Char(' '));
    row->laTableName.bold = kind == 2;
    row->Kind = kind;
    row->ApplyKind();
    return rows.add(std::move(row));
}

TfrTable& EditorSession::row(const QString& name) {
    for (int i = 0; i < rows.count(); ++i)
        if (rows.at(i).laTableName.caption.trimmed() == name)
            return rows.at(i);
    throw Error(QStringLiteral("no row for ") + name);
}

void EditorSession::commit() {
    trMain.commit();
    trMain.setActive(true);
}

QSet<QString> EditorSession::committedPrivileges(const QString& grantee) {
    commit();
    return fixtures::privilegesOf(server, path_, grantee);
}

QStringList EditorSession::committedPrivilegeTable() {
    commit();
    QStringList table = fixtures::readColumn(
        server, path_,
        QStringLiteral("select trim(RDB$USER) || ':' || trim(RDB$RELATION_NAME) || ':' || "
                       "trim(RDB$PRIVILEGE) || ':' || coalesce(RDB$GRANT_OPTION, 0) || ':' || "
                       "coalesce(trim(RDB$FIELD_NAME), '') from RDB$USER_PRIVILEGES"));
    table.sort();
    return table;
}

QString boxesOf(const TfrTable& row) {
    QStringList on;
    for (Box box : {Box::S, Box::U, Box::I, Box::D, Box::R, Box::X, Box::All})
        if (row.checked(box))
            on << editor::RowLayout::caption(box);
    return on.isEmpty() ? QStringLiteral("-") : on.join(QLatin1Char(' '));
}

} // namespace kestrel::test
