#pragma once

// What the database tests share: the program's query texts, a connection set up the way the
// program sets up its own, the working session (dbMain, trMain, sqExec, quPrivileges), and a
// base class with the private server and fresh databases on it.
#include "core/Error.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "editor/PrivilegeReader.h"
#include "session/Session.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"
#include "support/TestText.h"

#include <QObject>
#include <QSet>
#include <QtTest>
#include <functional>

namespace kestrel::test::session {

using namespace kestrel::db;

// The program's own query texts.
inline const QStringList usersSql = kestrel::session::Session::usersQueryText();
inline const QStringList tablesSql = kestrel::session::Session::tablesQueryText();
inline const QStringList procsSql = kestrel::session::Session::proceduresQueryText();
inline const QStringList privilegesSql = editor::privilegesQueryText();

using kestrel::test::errorOf;
using kestrel::test::padded;

// A connection set up the way the program sets up its own: the path and the login, then
// connect.
inline void attach(Database& db, const QString& path, const QString& password) {
    db.setDatabaseName(path);
    db.setLogin(QStringLiteral("SYSDBA"), password);
    db.setConnected(true);
}

// The working connection of the program: dbMain, trMain, sqExec and quPrivileges.
struct Working {
    Database db;
    Transaction tr{db};
    Statement exec{db, tr};

    Working(const QString& path, const QString& password) {
        attach(db, path, password);
        tr.setActive(true);
    }

    void run(const QString& statement) {
        exec.sql().clear();
        exec.sql() << statement;
        exec.execQuery();
    }

    // The grantee's rows as the privilege query reads them: "NAME:LETTER", trimmed.
    QSet<QString> privileges(const QString& user) {
        Query query(db, tr);
        query.sql() = privilegesSql;
        query.addField("RDB$RELATION_NAME", 31);
        query.addField("RDB$PRIVILEGE", 6);
        query.setParam("User", user);
        QSet<QString> rows;
        for (query.open(); !query.eof(); query.next())
            rows << query.field("RDB$RELATION_NAME").trimmed() + ":" +
                        query.field("RDB$PRIVILEGE").trimmed();
        query.close();
        return rows;
    }
};

inline QStringList readAll(Query& query, const QString& column) {
    QStringList values;
    for (query.open(); !query.eof(); query.next())
        values << query.field(column);
    query.close();
    return values;
}

// The private server, fresh databases on it, and a dialect-1 database "values" over TCP with
// one row in table V (FIXED_TEXT char(10) 'Иван', VAR_TEXT varchar(10) 'Иван', N -0.05).
class LiveDatabaseTest : public QObject {
protected:
    TestServer server;
    QString valuesDb;

    // Fails the test case when the server is not there; makes valuesDb.
    void requireServer() {
        KESTREL_REQUIRE_SERVER(server);
        valuesDb = path(true, QStringLiteral("values"));
        fixtures::createDatabase(server, valuesDb, 1);
        fixtures::runSql(
            server, valuesDb,
            {"create table V (FIXED_TEXT char(10), VAR_TEXT varchar(10), N numeric(9,2))",
             QString::fromUtf8("insert into V values ('Иван', 'Иван', -0.05)")});
    }

    // A fresh file, over TCP or for the embedded engine.
    QString path(bool remote, const QString& stem) const {
        const QString file = server.uniqueFileName(stem);
        return remote ? server.remotePath(file) : server.embeddedPath(file);
    }

    QString workingDb(bool remote, int dialect = 1) const {
        const QString db = path(remote, QStringLiteral("work"));
        fixtures::createWorkingDatabase(server, db, dialect);
        return db;
    }

    // The data column "remote": TCP and embedded.
    static void modes() {
        QTest::addColumn<bool>("remote");
        QTest::newRow("tcp") << true;
        QTest::newRow("embedded") << false;
    }
};

} // namespace kestrel::test::session
