// Role memberships through the session, against the private server: the roles of the working
// database and a grantee's memberships read in the working transaction, granted and revoked by
// the statements of the database's dialect; after each change what the editor shows equals
// what RDB$USER_PRIVILEGES holds, in the same transaction and, after the commit, on a
// connection of its own.
#include "RecordingView.h"
#include "core/Error.h"
#include "db/Query.h"
#include "editor/RoleMembership.h"
#include "session/RoleMembershipEditor.h"
#include "session/Session.h"
#include "settings/RegistryStore.h"
#include "support/AdminConnection.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"
#include "support/TestText.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrel;
using session::RoleMembershipEditor;
using Subject = RoleMembershipEditor::Subject;
namespace fx = kestrel::test::fixtures;

namespace {

// The `parts` of the membership records (privilege M) among `records`.
QStringList membershipRecords(const QList<fx::PrivilegeRecord>& records,
                              std::initializer_list<fx::Part> parts) {
    QList<fx::PrivilegeRecord> chosen;
    for (const fx::PrivilegeRecord& record : records)
        if (record.privilege == QLatin1String("M"))
            chosen << record;
    return fx::describe(chosen, parts);
}

// What the editor shows, in the form of fixtures::memberships: its members, admin option as 2.
QStringList shown(const RoleMembershipEditor& editor) {
    QStringList members;
    for (const editor::RoleMembership& role : editor.roles())
        if (role.member)
            members << role.role + (role.admin ? QStringLiteral(":2") : QStringLiteral(":0"));
    members.sort();
    return members;
}

int indexOf(const RoleMembershipEditor& editor, const QString& role) {
    for (size_t i = 0; i < editor.roles().size(); ++i)
        if (editor.roles()[i].role == role)
            return int(i);
    throw Error(QStringLiteral("no role ") + role);
}

struct Connected {
    session::Session session;
    QTemporaryDir settings;
    settings::RegistryStore store{settings.path()};
    test::RecordingView view{session};
    RoleMembershipEditor editor{session};

    Connected(const QString& security, const QString& path, const test::TestServer& server) {
        view.connect({security, path, server.user(), server.password()}, store);
    }

    // The membership records of the grantee, read in the working transaction.
    QStringList heldInTransaction(const QString& grantee) {
        return fx::memberships(
            fx::privilegeRecordsIn(session.dbMain(), session.trMain(), grantee, session.dialect()));
    }

    void commit() {
        session.trMain().commit();
        session.trMain().setActive(true);
    }
};

} // namespace

class TestRoleMembership : public QObject {
    Q_OBJECT
    test::TestServer server;
    QString security;
    const QString prefix = QStringLiteral("KRM%1_").arg(QCoreApplication::applicationPid());
    const QString clerk = prefix + QStringLiteral("CLERK");
    QString usersDb;

private slots:
    void initTestCase() {
        KESTREL_REQUIRE_SERVER(server);
        security = server.remotePath(server.uniqueFileName(QStringLiteral("security")));
        fx::createSecurityDatabase(server, security, {"ANNA"});
        usersDb = server.remotePath(server.uniqueFileName(QStringLiteral("users")));
        fx::createDatabase(server, usersDb, 3);
        fx::runSql(server, usersDb, {"create user " + clerk + " password 'clerk1'"});
    }
    void cleanupTestCase() {
        if (!usersDb.isEmpty())
            fx::runSql(server, usersDb, {"drop user " + clerk});
    }

    void statements_data() {
        QTest::addColumn<bool>("grant");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("grantee");
        QTest::addColumn<int>("dialect");
        QTest::addColumn<QString>("statement");
        QTest::newRow("grant, dialect 1") << true << "R_SALES"
                                          << "ANNA" << 1 << "grant R_SALES to ANNA";
        QTest::newRow("revoke, dialect 1") << false << "RDB$ADMIN"
                                           << "ANNA" << 1 << "revoke RDB$ADMIN from ANNA";
        QTest::newRow("grant, dialect 3") << true << "r low"
                                          << "Анна" << 3 << "grant \"r low\" to \"Анна\"";
        QTest::newRow("revoke, dialect 3: quotes doubled")
            << false << "R\"X"
            << "ANNA" << 3 << "revoke \"R\"\"X\" from \"ANNA\"";
        QTest::newRow("dialect 1 refuses a lower-case role") << true << "r_low"
                                                             << "ANNA" << 1 << QString();
        QTest::newRow("dialect 1 refuses a blank in the grantee") << true << "R_SALES"
                                                                  << "john smith" << 1 << QString();
    }
    void statements() {
        QFETCH(bool, grant);
        QFETCH(QString, role);
        QFETCH(QString, grantee);
        QFETCH(int, dialect);
        QFETCH(QString, statement);
        QString sql;
        const QString error = test::errorOf(
            [&] { sql = editor::roleMembershipStatement(grant, role, grantee, dialect); });
        QCOMPARE(sql, statement);
        QCOMPARE(error.isNull(), !statement.isNull());
    }

    // Granted and revoked, RDB$ADMIN among the roles; after each change the editor shows what
    // the server holds, in the working transaction and after the commit.
    void grantedAndRevoked_data() {
        QTest::addColumn<int>("dialect");
        QTest::addColumn<bool>("usersFromServer");
        QTest::newRow("dialect 1, security database") << 1 << false;
        QTest::newRow("dialect 3, users from the server") << 3 << true;
    }
    void grantedAndRevoked() {
        QFETCH(int, dialect);
        QFETCH(bool, usersFromServer);
        const QString path = server.remotePath(server.uniqueFileName(QStringLiteral("roles")));
        fx::createWorkingDatabase(server, path, dialect);
        fx::runSql(server, path,
                   {"create role R_SALES", "create role R_HR",
                    "grant R_HR to ANNA with admin option", "grant R_SALES to BORIS"},
                   dialect);
        Connected c(usersFromServer ? QString() : security, path, server);
        RoleMembershipEditor& e = c.editor;
        QCOMPARE(e.subject(), Subject::None);

        e.read(QStringLiteral("anna"));
        QCOMPARE(e.subject(), Subject::Grantee);
        QCOMPARE(e.grantee(), QStringLiteral("ANNA"));
        QCOMPARE(e.roles(), (std::vector<editor::RoleMembership>{
                                {"RDB$ADMIN", true, false, false, false, {}},
                                {"R_HR", false, true, true, false, {}},
                                {"R_SALES", false, false, false, false, {}}}));

        struct Step {
            const char* role;
            bool member;
            QStringList held; // sorted
        };
        const Step steps[] = {{"R_SALES", true, {"R_HR:2", "R_SALES:0"}},
                              {"RDB$ADMIN", true, {"RDB$ADMIN:0", "R_HR:2", "R_SALES:0"}},
                              {"R_HR", false, {"RDB$ADMIN:0", "R_SALES:0"}},
                              {"RDB$ADMIN", false, {"R_SALES:0"}},
                              {"R_SALES", false, {}}};
        for (const Step& step : steps) {
            const QString role = QString::fromLatin1(step.role);
            e.setMember(indexOf(e, role), step.member);
            QCOMPARE(shown(e), step.held);
            QCOMPARE(c.heldInTransaction("ANNA"), step.held);
            c.commit();
            QCOMPARE(fx::memberships(fx::privilegeRecords(server, path, "ANNA")), step.held);
            e.read(QStringLiteral("ANNA"));
            QCOMPARE(shown(e), step.held);
        }
        QCOMPARE(fx::memberships(fx::privilegeRecords(server, path, "BORIS")),
                 QStringList{"R_SALES:0"});

        // The statements went through the session's host (its work), in the dialect's form; a
        // membership that already is so sends nothing.
        QStringList sent;
        for (const Step& step : steps)
            sent << editor::roleMembershipStatement(step.member, QString::fromLatin1(step.role),
                                                    QStringLiteral("ANNA"), dialect);
        QCOMPARE(sent.first(), dialect == 3 ? QStringLiteral("grant \"R_SALES\" to \"ANNA\"")
                                            : QStringLiteral("grant R_SALES to ANNA"));
        QCOMPARE(c.session.host().sent(), sent);
        e.setMember(indexOf(e, "R_HR"), false);
        QCOMPARE(c.session.host().sent(), sent);

        // A role chosen: up to ODS 12 memberships do not apply to it; from ODS 13 it is granted
        // the other roles as a user is, its records of member type 13.
        e.read(QStringLiteral("R_SALES"));
        QCOMPARE(e.grantee(), QStringLiteral("R_SALES"));
        if (c.session.odsMajorVersion() >= editor::Firebird4Ods) {
            QCOMPARE(e.subject(), Subject::Grantee);
            QCOMPARE(e.roles(), (std::vector<editor::RoleMembership>{
                                    {"RDB$ADMIN", true, false, false, false, {}},
                                    {"R_HR", false, false, false, false, {}}}));
            e.setMember(indexOf(e, "R_HR"), true);
            QCOMPARE(shown(e), QStringList{"R_HR:0"});
            const auto types = [&] {
                return membershipRecords(fx::privilegeRecordsIn(c.session.dbMain(),
                                                                c.session.trMain(), "R_SALES",
                                                                dialect),
                                         {fx::Part::Object, fx::Part::UserType});
            };
            QCOMPARE(types(), QStringList{"R_HR:13"});
            c.session.readPrivileges(QStringLiteral("R_SALES")); // the rows' round trip agrees
            QCOMPARE(
                *c.session.takeRoleMemberships(QStringLiteral("R_SALES")),
                (std::vector<editor::RoleMembership>{{"RDB$ADMIN", true, false, false, false, {}},
                                                     {"R_HR", false, true, false, false, {}},
                                                     {"R_SALES", false, false, false, false, {}}}));
            e.setMember(indexOf(e, "R_HR"), false);
            QCOMPARE(types(), QStringList());
            sent << editor::roleMembershipStatement(true, "R_HR", "R_SALES", dialect)
                 << editor::roleMembershipStatement(false, "R_HR", "R_SALES", dialect);
        } else {
            QCOMPARE(e.subject(), Subject::Role);
            QVERIFY(e.roles().empty());
        }

        e.read(QStringLiteral("john smith"));
        if (dialect == 1) {
            QCOMPARE(e.subject(), Subject::Unnamed);
            QVERIFY2(e.reason().contains("john smith"), qPrintable(e.reason()));
        } else {
            QCOMPARE(e.subject(), Subject::Grantee);
            QCOMPARE(e.grantee(), QStringLiteral("john smith"));
            e.setMember(indexOf(e, "R_HR"), true);
            QCOMPARE(c.heldInTransaction("john smith"), QStringList{"R_HR:0"});
        }

        c.session.disconnect();
        e.read(QStringLiteral("ANNA"));
        QCOMPARE(e.subject(), Subject::None);
        QVERIFY(e.roles().empty());
    }

    // From ODS 12 the role list comes with the rows, in their round trip: the same list as the
    // role query's (every role in the server's order, a membership from two grantors once, the
    // admin option), handed over once, for the grantee read only, and not after a statement
    // or a rollback.
    void roleListReadWithTheRows() {
        const QString path = server.remotePath(server.uniqueFileName(QStringLiteral("withrows")));
        fx::createWorkingDatabase(server, path, 3);
        fx::runSql(server, path,
                   {"create role R_SALES", "create role R_HR", "create role \"r_low\"",
                    "create role \"Роль\"", "grant R_HR to ANNA with admin option",
                    "grant \"r_low\" to ANNA", "grant R_SALES to " + clerk + " with admin option",
                    "grant R_SALES to ANNA"},
                   3);
        test::AdminConnection(path, clerk, QStringLiteral("clerk1"), 3)
            .run(QStringLiteral("grant R_SALES to ANNA"));
        Connected c(QString(), path, server);
        session::Session& s = c.session;

        s.readPrivileges(QStringLiteral("ANNA"));
        const auto handed = s.takeRoleMemberships(QStringLiteral("ANNA"));
        QVERIFY(handed);
        db::Query query(s.dbMain(), s.trMain());
        editor::setUpRoleMembershipsQuery(query, 3, s.odsMajorVersion());
        QCOMPARE(*handed, editor::readRoleMemberships(query, QStringLiteral("ANNA")));
        QCOMPARE(*handed,
                 (std::vector<editor::RoleMembership>{{"RDB$ADMIN", true, false, false, false, {}},
                                                      {"R_HR", false, true, true, false, {}},
                                                      {"R_SALES", false, true, false, false, {}},
                                                      {"r_low", false, true, false, false, {}},
                                                      {"Роль", false, false, false, false, {}}}));
        QVERIFY(!s.takeRoleMemberships(QStringLiteral("ANNA"))); // once

        s.readPrivileges(QStringLiteral("ANNA"));
        QVERIFY(!s.takeRoleMemberships(QStringLiteral("BORIS")));
        s.readPrivileges(QStringLiteral("ANNA"));
        s.host().execStatement(QStringLiteral("grant R_HR to BORIS"));
        QVERIFY(!s.takeRoleMemberships(QStringLiteral("ANNA")));
        s.readPrivileges(QStringLiteral("ANNA"));
        s.rollbackWork();
        QVERIFY(!s.takeRoleMemberships(QStringLiteral("ANNA")));

        // The editor shows the same, handed over or read by its own query.
        s.readPrivileges(QStringLiteral("ANNA"));
        c.editor.read(QStringLiteral("ANNA"));
        QCOMPARE(c.editor.roles(), *handed);
        c.editor.read(QStringLiteral("ANNA"));
        QCOMPARE(c.editor.roles(), *handed);
        s.readPrivileges(QStringLiteral("R_HR"));
        c.editor.read(QStringLiteral("R_HR"));
        QCOMPARE(c.editor.subject(),
                 s.odsMajorVersion() >= editor::Firebird4Ods ? Subject::Grantee : Subject::Role);
    }

    // The system privileges of a role as the server stores them (values seen on a Firebird 4
    // server: USER_MANAGEMENT alone, READ_RAW_PAGES with CREATE_DATABASE).
    void systemPrivilegeNames_data() {
        QTest::addColumn<QByteArray>("hex");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("none") << QByteArray("0000000000000000") << QStringList();
        QTest::newRow("empty") << QByteArray() << QStringList();
        QTest::newRow("one") << QByteArray("0200000000000000") << QStringList{"USER_MANAGEMENT"};
        QTest::newRow("two bytes")
            << QByteArray("0402000000000000") << QStringList{"READ_RAW_PAGES", "CREATE_DATABASE"};
        QTest::newRow("bit 0 is none, an unknown bit by number")
            << QByteArray("0100000000010000") << QStringList{"#40"};
    }
    void systemPrivilegeNames() {
        QFETCH(QByteArray, hex);
        QFETCH(QStringList, names);
        QCOMPARE(editor::systemPrivilegeNames(hex), names);
    }

    // A default role (from ODS 13) is shown as such, made plain and default again with the
    // membership and its admin option kept; a role's system privileges are named. Before ODS 13
    // neither exists: the same readings show none, and no default can be set.
    void defaultRoleAndSystemPrivileges() {
        const QString path = server.remotePath(server.uniqueFileName(QStringLiteral("default")));
        fx::createWorkingDatabase(server, path, 3);
        const int ods = test::AdminConnection(path, server.user(), server.password())
                            .column(QStringLiteral("select MON$ODS_MAJOR from MON$DATABASE"))
                            .value(0)
                            .toInt();
        const bool firebird4 = ods >= editor::Firebird4Ods;
        fx::runSql(server, path,
                   {"create role R_SALES",
                    firebird4 ? "create role R_AUDIT set system privileges to USER_MANAGEMENT, "
                                "CREATE_DATABASE"
                              : "create role R_AUDIT",
                    firebird4 ? "grant default R_SALES to ANNA with admin option"
                              : "grant R_SALES to ANNA with admin option"},
                   3);
        // ANNA's memberships as "ROLE:OPTION[:FIELD]" (D: the default role).
        const std::initializer_list<fx::Part> flags{fx::Part::Object, fx::Part::GrantOption,
                                                    fx::Part::Field};
        Connected c(QString(), path, server);
        RoleMembershipEditor& e = c.editor;
        QCOMPARE(e.defaultRoles(), firebird4);
        const editor::RoleMembership audit{
            "R_AUDIT",
            false,
            false,
            false,
            false,
            firebird4 ? QStringList{"USER_MANAGEMENT", "CREATE_DATABASE"} : QStringList()};
        const editor::RoleMembership sales{"R_SALES", false, true, true, firebird4, {}};
        const std::vector<editor::RoleMembership> expected{
            {"RDB$ADMIN", true, false, false, false, {}}, audit, sales};
        // Read with the rows in one round trip, and by the role query: the same.
        c.session.readPrivileges(QStringLiteral("ANNA"));
        QCOMPARE(*c.session.takeRoleMemberships(QStringLiteral("ANNA")), expected);
        e.read(QStringLiteral("ANNA"));
        QCOMPARE(e.roles(), expected);
        if (!firebird4) {
            e.setDefault(indexOf(e, "R_SALES"), true); // no default roles here: nothing sent
            QCOMPARE(c.session.host().sent(), QStringList());
            return;
        }
        e.setDefault(indexOf(e, "R_SALES"), false);
        QVERIFY(!e.roles()[size_t(indexOf(e, "R_SALES"))].defaultRole);
        QCOMPARE(c.heldInTransaction("ANNA"), QStringList{"R_SALES:2"});
        QCOMPARE(
            membershipRecords(
                fx::privilegeRecordsIn(c.session.dbMain(), c.session.trMain(), "ANNA", 3), flags),
            QStringList{"R_SALES:2"});
        e.setDefault(indexOf(e, "R_SALES"), true);
        QCOMPARE(e.roles(), expected);
        c.commit();
        QCOMPARE(membershipRecords(fx::privilegeRecords(server, path, "ANNA"), flags),
                 QStringList{"R_SALES:2:D"});
        QCOMPARE(c.session.host().sent(), (QStringList{"revoke default \"R_SALES\" from \"ANNA\"",
                                                       "grant default \"R_SALES\" to \"ANNA\""}));
    }

    // A membership made by another grantor. Firebird 3 refuses the login's revoke with the
    // server's text, and the editor still shows it (what the server holds); another grantor's
    // record beside the login's own keeps the membership after the revoke. From Firebird 4 an
    // administrator's revoke ends the membership from every grantor.
    void anotherGrantor() {
        const QString path = server.remotePath(server.uniqueFileName(QStringLiteral("grantor")));
        fx::createWorkingDatabase(server, path, 3);
        fx::runSql(server, path,
                   {"create role R_SALES", "grant R_SALES to " + clerk + " with admin option"}, 3);
        test::AdminConnection(path, clerk, QStringLiteral("clerk1"), 3)
            .run({"grant R_SALES to BORIS", "grant R_SALES to CARL"});
        fx::runSql(server, path, {"grant R_SALES to CARL"}, 3);
        Connected c(QString(), path, server);
        RoleMembershipEditor& e = c.editor;

        const bool firebird4 = c.session.odsMajorVersion() >= editor::Firebird4Ods;

        e.read(QStringLiteral("BORIS"));
        const QString error = test::errorOf([&] { e.setMember(indexOf(e, "R_SALES"), false); });
        if (firebird4) {
            QCOMPARE(error, QString());
            QCOMPARE(shown(e), QStringList());
            QCOMPARE(c.heldInTransaction("BORIS"), QStringList());
        } else {
            QVERIFY2(error.contains("SYSDBA is not grantor"), qPrintable(error));
            QCOMPARE(shown(e), QStringList{"R_SALES:0"});
            QCOMPARE(c.session.host().sent(), QStringList());
        }

        e.read(QStringLiteral("CARL"));
        e.setMember(indexOf(e, "R_SALES"), false);
        const QStringList left = firebird4 ? QStringList() : QStringList{"R_SALES:0"};
        QCOMPARE(shown(e), left);
        QCOMPARE(c.heldInTransaction("CARL"), left);
        c.commit();
        QCOMPARE(membershipRecords(fx::privilegeRecords(server, path, "CARL"), {fx::Part::Grantor}),
                 firebird4 ? QStringList() : QStringList{clerk});
    }
};

QTEST_GUILESS_MAIN(TestRoleMembership)
#include "tst_rolemembership.moc"
