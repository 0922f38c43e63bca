// The grantee list read through the working database's own attachment, on the private server:
// users made with CREATE USER, roles, and the holders of privileges, as an administrator and as
// another login see them.
#include "core/Error.h"
#include "db/Database.h"
#include "db/Transaction.h"
#include "editor/GranteeList.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"

#include <QCoreApplication>
#include <QtTest>

using namespace kestrel;
using namespace kestrel::editor;
namespace fx = kestrel::test::fixtures;

namespace {

QStringList sorted(QStringList names) {
    names.sort();
    return names;
}

QStringList shown(const std::vector<Grantee>& grantees) {
    QStringList names;
    for (const Grantee& grantee : grantees)
        names << grantee.name +
                     (grantee.kind == GranteeKind::User
                          ? QString()
                          : " (" + granteeKeyword(grantee.kind) + ")") +
                     (grantee.sharedName ? " shared" : "");
    return names;
}

} // namespace

class TestGranteeList : public QObject {
    Q_OBJECT
    test::TestServer server;
    // Users are the server's, not the database's: names of this process's own.
    const QString prefix = QStringLiteral("KGL%1_").arg(QCoreApplication::applicationPid());
    const QString anna = prefix + "ANNA";
    const QString boris = prefix + "BORIS";
    const QString carl = prefix + "CARL";
    QString path;

    std::vector<Grantee> read(const QString& login, const QString& password,
                              const QStringList* usersSql = nullptr) {
        db::Database database;
        db::Transaction transaction(database);
        database.setDatabaseName(path);
        database.setLogin(login, password);
        database.setConnected(true);
        return usersSql ? readGrantees(database, transaction, *usersSql)
                        : readGrantees(database, transaction);
    }

private slots:
    void initTestCase() {
        KESTREL_REQUIRE_SERVER(server);
        path = server.remotePath(server.uniqueFileName(QStringLiteral("grantees")));
        fx::createWorkingDatabase(server, path, 3);
        fx::runSql(server, path,
                   {"create user " + anna + " password 'anna1'",
                    "create user " + boris + " password 'boris1'",
                    "create user " + carl + " password 'carl1'", "create role R_SALES",
                    "create role R_EMPTY", "create role " + carl, "grant R_SALES to " + anna,
                    "grant select on CUSTOMER to R_SALES", "grant select on PRODUCT to GHOST",
                    "grant select on ORDERS to procedure ADD_ORDER"},
                   3);
    }

    void cleanupTestCase() {
        if (path.isEmpty())
            return;
        for (const QString& user : {anna, boris, carl})
            fx::runSql(server, path, {"drop user " + user});
    }

    // SYSDBA sees every user; the roles (not RDB$ADMIN) and every grantee holding a privilege
    // are there too, each name and kind once, in order, each marked by its kind: a user and a
    // role of one name are two entries, both marked as sharing it; a procedure holding
    // privileges is a grantee of its own kind.
    void anAdministratorSeesEveryUser() {
        const QStringList names = shown(read(server.user(), server.password()));
        for (const QString& expected :
             {anna, boris, carl + " shared", carl + " (role) shared",
              QString("ADD_ORDER (procedure)"), QString("GHOST"), QString("PUBLIC"),
              QString("R_EMPTY (role)"), QString("R_SALES (role)"), QString("SYSDBA")})
            QVERIFY2(names.contains(expected),
                     qPrintable(expected + " missing: " + names.join(", ")));
        for (const QString& absent :
             {QString("ADD_ORDER"), QString("RDB$ADMIN"), QString("RDB$ADMIN (role)"), carl})
            QVERIFY2(!names.contains(absent), qPrintable(absent));
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        const std::vector<Grantee> grantees = read(server.user(), server.password());
        for (size_t i = 1; i < grantees.size(); ++i)
            QVERIFY(grantees[i - 1].name < grantees[i].name ||
                    (grantees[i - 1].name == grantees[i].name &&
                     grantees[i - 1].kind < grantees[i].kind));
    }

    // Another login sees only itself among the users, and all the roles and holders.
    void anotherLoginSeesItselfTheRolesAndTheHolders() {
        QCOMPARE(shown(read(boris, "boris1")),
                 sorted({boris, carl + " (role)", "ADD_ORDER (procedure)", "GHOST", "PUBLIC",
                         "R_EMPTY (role)", "R_SALES (role)", "SYSDBA", anna}));
    }

    // Where the server has no list of users, the roles and the holders are the list.
    void withoutAUserListTheRolesAndHoldersRemain() {
        const QStringList noUsers{"select SEC$USER_NAME from NO_SUCH_USERS"};
        QCOMPARE(shown(read(server.user(), server.password(), &noUsers)),
                 sorted({carl + " (role)", "ADD_ORDER (procedure)", "GHOST", "PUBLIC",
                         "R_EMPTY (role)", "R_SALES (role)", "SYSDBA", anna}));
    }
};

QTEST_GUILESS_MAIN(TestGranteeList)
#include "tst_granteelist.moc"
