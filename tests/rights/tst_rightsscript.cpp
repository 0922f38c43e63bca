/*
 * Compares the SQL text made from rights records with exact expected strings, and checks how a
 * command finds its user and password. Small builders make single rights and setOf gathers them
 * into a normalized set, so a test row names just what matters to it. Single rights go to the
 * grant and revoke writers, whole sets to extractScript, and pairs of sets to
 * differenceStatements. Qt Test calls each _data slot before the slot of the same name and runs
 * that slot once per row. The login test stands apart and works on a temporary directory.
 */
#include "core/Error.h"
#include "rights/RightsCommand.h"
#include "rights/RightsDiff.h"
#include "rights/RightsScript.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <random>

#include <sys/stat.h>

using namespace kestrel;
using namespace kestrel::rights;

// Registers the type with Qt's meta-object system, so that a Right can be a test column and a
// RightSet can travel inside a QVariant.
Q_DECLARE_METATYPE(kestrel::rights::Right)
Q_DECLARE_METATYPE(kestrel::rights::RightSet)

namespace {

// Serves as the default grantor of the builders and as the login given to the statement writers. A
// right whose grantor equals the login is written without "granted by", so most rows expect no
// such clause; rows that test it pass BORIS.
const QString Runner = QStringLiteral("SYSDBA");

// Leaves column, grantOption and defaultRole as Right initializes them; a test that needs one of
// them sets it on the returned copy.
Right right(GranteeKind granteeKind, const QString& grantee, ObjectKind objectKind,
            const QString& object, char privilege, const QString& grantor = Runner) {
    Right r;
    r.granteeKind = granteeKind;
    r.grantee = grantee;
    r.objectKind = objectKind;
    r.object = object;
    r.privilege = privilege;
    r.grantor = grantor;
    return r;
}

// The grantee kind is User even for the name PUBLIC, and a caller wanting another kind overwrites
// it afterwards. An empty column means the privilege covers the whole table.
Right onTable(const QString& grantee, char privilege, const QString& column = QString(),
              const QString& grantor = Runner) {
    Right r = right(GranteeKind::User, grantee, ObjectKind::Relation, QStringLiteral("T1"),
                    privilege, grantor);
    r.column = column;
    return r;
}

// A membership is stored as a right too: the role is the object, the member is the grantee and the
// letter is 'M'. The admin option shares the grantOption field, which the writers word as "admin
// option" for this object kind.
Right membership(const QString& role, const QString& member, bool admin = false,
                 bool defaultRole = false) {
    Right r = right(GranteeKind::User, member, ObjectKind::Role, role, 'M');
    r.grantOption = admin;
    r.defaultRole = defaultRole;
    return r;
}

// Takes the rights by value, so a caller that passes a variable keeps its own list, duplicates
// included. Each named role receives the same systemPrivileges list.
RightSet setOf(std::vector<Right> rights, const QStringList& roles = {},
               const QStringList& systemPrivileges = {}) {
    RightSet set;
    set.login = Runner;
    set.rights = std::move(rights);
    for (const QString& role : roles)
        set.roles.push_back({role, systemPrivileges});
    // Must come after the rights and roles are filled in, since it works on what the set holds at
    // that moment.
    set.normalize();
    return set;
}

} // namespace

// The statement texts, the script's order and bytes, the difference's statements, and the
// command's login: all without a database.
class TestRightsScript : public QObject {
    Q_OBJECT
private slots:
    void statements_data() {
        QTest::addColumn<Right>("right");
        QTest::addColumn<int>("dialect");
        QTest::addColumn<QString>("grant");
        QTest::addColumn<QString>("revoke");
        // Fixes the privilege and the table so that the rows below differ just in the grantee's
        // keyword and name.
        const auto kind = [](GranteeKind k, const char* name) {
            return right(k, QString::fromUtf8(name), ObjectKind::Relation, QStringLiteral("T1"),
                         'S');
        };
        QTest::newRow("user") << onTable("ANNA", 'S') << 3
                              << "grant select on \"T1\" to user \"ANNA\""
                              << "revoke select on \"T1\" from user \"ANNA\"";
        // PUBLIC is built with kind User yet is expected bare, with neither the "user" keyword nor
        // quotes, in dialect 3 as well.
        QTest::newRow("PUBLIC") << onTable("PUBLIC", 'D') << 3 << "grant delete on \"T1\" to PUBLIC"
                                << "revoke delete on \"T1\" from PUBLIC";
        QTest::newRow("role") << kind(GranteeKind::Role, "r two") << 3
                              << "grant select on \"T1\" to role \"r two\""
                              << "revoke select on \"T1\" from role \"r two\"";
        QTest::newRow("procedure") << kind(GranteeKind::Procedure, "P1") << 3
                                   << "grant select on \"T1\" to procedure \"P1\""
                                   << "revoke select on \"T1\" from procedure \"P1\"";
        QTest::newRow("function") << kind(GranteeKind::Function, "F1") << 3
                                  << "grant select on \"T1\" to function \"F1\""
                                  << "revoke select on \"T1\" from function \"F1\"";
        QTest::newRow("package") << kind(GranteeKind::Package, "K1") << 3
                                 << "grant select on \"T1\" to package \"K1\""
                                 << "revoke select on \"T1\" from package \"K1\"";
        QTest::newRow("trigger") << kind(GranteeKind::Trigger, "TR1") << 3
                                 << "grant select on \"T1\" to trigger \"TR1\""
                                 << "revoke select on \"T1\" from trigger \"TR1\"";
        QTest::newRow("view") << kind(GranteeKind::View, "V1") << 3
                              << "grant select on \"T1\" to view \"V1\""
                              << "revoke select on \"T1\" from view \"V1\"";
        // Covers the order of the optional parts: the column list follows the privilege, and "with
        // grant option" comes before "granted by". The revoke keeps the column and the grantor but
        // drops the option, which goes away with the privilege.
        Right column = onTable("CARL", 'U', "NOTE", "BORIS");
        column.grantOption = true;
        QTest::newRow("column, grant option, another grantor")
            << column << 3
            << "grant update (\"NOTE\") on \"T1\" to user \"CARL\" with grant option granted by "
               "\"BORIS\""
            << "revoke update (\"NOTE\") on \"T1\" from user \"CARL\" granted by \"BORIS\"";
        // A quote inside a delimited name is doubled, so an"na becomes "an""na"; the Cyrillic
        // table name must pass through unchanged.
        Right quoted = onTable("an\"na", 'R');
        quoted.object = QStringLiteral("Заказы");
        QTest::newRow("delimited names")
            << quoted << 3 << "grant references on \"Заказы\" to user \"an\"\"na\""
            << "revoke references on \"Заказы\" from user \"an\"\"na\"";
        // Dialect 1 has no delimited identifiers, so the table, the grantee and the grantor are
        // all written without quotes.
        QTest::newRow("dialect 1") << onTable("ANNA", 'I', QString(), "BORIS") << 1
                                   << "grant insert on T1 to user ANNA granted by BORIS"
                                   << "revoke insert on T1 from user ANNA granted by BORIS";
        // Unlike a table, these objects need their kind named after "on". A Generator is written
        // as "sequence", and the letter 'G' as "usage".
        const struct {
            const char* tag;
            ObjectKind kind;
            char privilege;
            const char* on;
        } objects[] = {{"procedure", ObjectKind::Procedure, 'X', "execute on procedure"},
                       {"function", ObjectKind::Function, 'X', "execute on function"},
                       {"package", ObjectKind::Package, 'X', "execute on package"},
                       {"sequence", ObjectKind::Generator, 'G', "usage on sequence"},
                       {"exception", ObjectKind::Exception, 'G', "usage on exception"}};
        for (const auto& o : objects)
            QTest::newRow(o.tag) << right(GranteeKind::User, "ANNA", o.kind, "O1", o.privilege) << 3
                                 << QString("grant %1 \"O1\" to user \"ANNA\"").arg(o.on)
                                 << QString("revoke %1 \"O1\" from user \"ANNA\"").arg(o.on);
        // For a DDL right the object holds a class name, which the writer turns into words. With
        // 'L' and 'O' the word "any" is added, as in "alter any view", while 'C' goes without it.
        const struct {
            const char* stored;
            char privilege;
            const char* words;
        } ddl[] = {{"SQL$TABLES", 'C', "create table"},
                   {"SQL$VIEWS", 'L', "alter any view"},
                   {"SQL$GENERATORS", 'O', "drop any sequence"},
                   {"SQL$CHARSETS", 'C', "create character set"},
                   // the database's own: no kind, no ANY
                   {"SQL$DATABASE", 'L', "alter database"},
                   {"SQL$DATABASE", 'O', "drop database"}};
        for (const auto& d : ddl) {
            Right r = right(GranteeKind::Role, "R1", ObjectKind::Ddl, d.stored, d.privilege);
            // Gives the option to the 'O' rows alone, so both forms of the grant are covered; the
            // revoke text must be the same either way.
            r.grantOption = d.privilege == 'O';
            QTest::newRow(d.words) << r << 3
                                   << QString("grant %1 to role \"R1\"%2")
                                          .arg(d.words, r.grantOption ? " with grant option" : "")
                                   << QString("revoke %1 from role \"R1\"").arg(d.words);
        }
        QTest::newRow("membership with admin option")
            << membership("R1", "CARL", true) << 3
            << "grant \"R1\" to user \"CARL\" with admin option"
            << "revoke \"R1\" from user \"CARL\"";
        // "default" stands before the role name in the grant. The revoke leaves it out, because it
        // removes the whole membership and not just its default mark.
        QTest::newRow("default role")
            << membership("R1", "ANNA", false, true) << 3 << "grant default \"R1\" to user \"ANNA\""
            << "revoke \"R1\" from user \"ANNA\"";
        // membership() makes a user grantee, so the kind is changed here to get "to role".
        Right roleOfRole = membership("R1", "R2");
        roleOfRole.granteeKind = GranteeKind::Role;
        QTest::newRow("role of a role") << roleOfRole << 3 << "grant \"R1\" to role \"R2\""
                                        << "revoke \"R1\" from role \"R2\"";
    }
    void statements() {
        QFETCH(Right, right);
        QFETCH(int, dialect);
        QFETCH(QString, grant);
        QFETCH(QString, revoke);
        QCOMPARE(grantStatement(right, dialect, Runner), grant);
        QCOMPARE(revokeStatement(right, dialect, Runner), revoke);
    }

    // These writers do not look at whether the option or default flag is set: the rights passed
    // here have both off and the text is still produced. Deciding whether such a statement is
    // needed is left to the caller.
    void optionsAndDefaults() {
        Right r = onTable("CARL", 'S', QString(), "BORIS");
        QCOMPARE(revokeOptionStatement(r, 3, Runner),
                 "revoke grant option for select on \"T1\" from user \"CARL\" granted by "
                 "\"BORIS\"");
        QCOMPARE(revokeOptionStatement(membership("R1", "CARL"), 3, Runner),
                 "revoke admin option for \"R1\" from user \"CARL\"");
        QCOMPARE(revokeDefaultStatement(membership("R1", "CARL"), 3, Runner),
                 "revoke default \"R1\" from user \"CARL\"");
        QCOMPARE(createRoleStatement({"r two", {}}, 3), "create role \"r two\"");
        const Role monitor{"R1", {"USER_MANAGEMENT", "MONITOR_ANY_ATTACHMENT"}};
        QCOMPARE(createRoleStatement(monitor, 3),
                 "create role \"R1\" set system privileges to USER_MANAGEMENT, "
                 "MONITOR_ANY_ATTACHMENT");
        QCOMPARE(alterRoleStatement(monitor, 3),
                 "alter role \"R1\" set system privileges to USER_MANAGEMENT, "
                 "MONITOR_ANY_ATTACHMENT");
        // With no system privileges, alter has to say "drop system privileges", whereas create
        // simply leaves the clause out, as for "r two" above.
        QCOMPARE(alterRoleStatement({"R1", {}}, 3), "alter role \"R1\" drop system privileges");
        QCOMPARE(dropRoleStatement("R1", 1), "drop role R1");
    }

    // What a statement cannot say is refused, not written wrong.
    void refusals() {
        // An unquoted name is folded to upper case by the server, so orders written in dialect 1
        // would mean ORDERS, a different table. The writer must throw.
        Right lower = onTable("ANNA", 'S');
        lower.object = QStringLiteral("orders");
        QVERIFY_THROWS_EXCEPTION(Error, grantStatement(lower, 1, Runner));
        // The class name has no known wording, so there is no statement to write and an Error is
        // expected.
        QVERIFY_THROWS_EXCEPTION(Error,
                                 grantStatement(right(GranteeKind::User, "ANNA", ObjectKind::Ddl,
                                                      "SQL$SOMETHING_NEW", 'C'),
                                                3, Runner));
    }

    // The script: roles first, then memberships, DDL and object privileges, in one order
    // whatever order the records came in; the same rights give the same bytes.
    void scriptOrderAndBytes() {
        // Nine records with one duplicate, so the expected script holds eight grants.
        std::vector<Right> rights = {
            onTable("ANNA", 'U'),
            onTable("ANNA", 'S'),
            membership("R1", "CARL", true),
            right(GranteeKind::User, "CARL", ObjectKind::Ddl, "SQL$TABLES", 'C'),
            onTable("PUBLIC", 'S'),
            right(GranteeKind::Procedure, "P1", ObjectKind::Relation, "T1", 'S'),
            right(GranteeKind::User, "ANNA", ObjectKind::Procedure, "P1", 'X'),
            onTable("CARL", 'U', "NOTE", "BORIS"),
            onTable("ANNA", 'S'), // a repeated record is written once
        };
        // Within T1 the grantees come as procedure P1, then ANNA, CARL and PUBLIC, and ANNA's
        // select precedes her update. The execute right on P1 follows all the rights on T1.
        const QString expected = QStringLiteral(
            "set sql dialect 3;\n"
            "create role \"R1\";\n"
            "create role \"R2\";\n"
            "grant \"R1\" to user \"CARL\" with admin option;\n"
            "grant create table to user \"CARL\";\n"
            "grant select on \"T1\" to procedure \"P1\";\n"
            "grant select on \"T1\" to user \"ANNA\";\n"
            "grant update on \"T1\" to user \"ANNA\";\n"
            "grant update (\"NOTE\") on \"T1\" to user \"CARL\" granted by \"BORIS\";\n"
            "grant select on \"T1\" to PUBLIC;\n"
            "grant execute on procedure \"P1\" to user \"ANNA\";\n"
            "commit;\n");
        // A fixed seed makes a failing order repeatable with the same standard library. Each round
        // shuffles the previous round's result further, and the roles are passed in reverse to
        // show that they are sorted too.
        std::mt19937 random(21);
        for (int round = 0; round < 5; ++round) {
            std::shuffle(rights.begin(), rights.end(), random);
            QCOMPARE(extractScript(setOf(rights, {"R2", "R1"})), expected);
        }
        // Narrowing to one grantee keeps CARL's three grants and drops the create role lines,
        // though the first grant still names R1. Such a script therefore relies on the role being
        // there already.
        RightSet one = setOf(rights, {"R1", "R2"}).ofGrantee("CARL");
        QCOMPARE(extractScript(one),
                 QStringLiteral("set sql dialect 3;\n"
                                "grant \"R1\" to user \"CARL\" with admin option;\n"
                                "grant create table to user \"CARL\";\n"
                                "grant update (\"NOTE\") on \"T1\" to user \"CARL\" granted by "
                                "\"BORIS\";\n"
                                "commit;\n"));
    }

    // The statements are those that, run on B, bring it to A's rights: what B has in excess is
    // revoked and what it lacks is granted, with revokes first.
    void difference_data() {
        QTest::addColumn<QVariant>("reference"); // RightSet of A
        QTest::addColumn<QVariant>("target");    // RightSet of B
        QTest::addColumn<QStringList>("statements");
        const auto row = [](const char* tag, const RightSet& a, const RightSet& b,
                            const QStringList& statements) {
            QTest::newRow(tag) << QVariant::fromValue(a) << QVariant::fromValue(b) << statements;
        };
        const RightSet some = setOf({onTable("ANNA", 'S'), membership("R1", "CARL")}, {"R1"});
        row("equal", some, some, {});
        row("missing and extra", setOf({onTable("ANNA", 'S'), onTable("ANNA", 'I')}),
            setOf({onTable("ANNA", 'S'), onTable("CARL", 'D', QString(), "BORIS")}),
            {"revoke delete on \"T1\" from user \"CARL\" granted by \"BORIS\"",
             "grant insert on \"T1\" to user \"ANNA\""});
        Right withOption = onTable("ANNA", 'S');
        withOption.grantOption = true;
        // Granting again with the option is enough here; no revoke comes before it.
        row("grant option given", setOf({withOption}), setOf({onTable("ANNA", 'S')}),
            {"grant select on \"T1\" to user \"ANNA\" with grant option"});
        // Just the option is revoked, so ANNA keeps select on T1 throughout.
        row("grant option taken", setOf({onTable("ANNA", 'S')}), setOf({withOption}),
            {"revoke grant option for select on \"T1\" from user \"ANNA\""});
        row("default role made", setOf({membership("R1", "ANNA", false, true)}, {"R1"}),
            setOf({membership("R1", "ANNA")}, {"R1"}), {"grant default \"R1\" to user \"ANNA\""});
        // Both sides have the admin option, so the default mark is the single difference and the
        // admin option must not be touched.
        row("default role ended", setOf({membership("R1", "ANNA", true)}, {"R1"}),
            setOf({membership("R1", "ANNA", true, true)}, {"R1"}),
            {"revoke default \"R1\" from user \"ANNA\""});
        // Dropping R_OLD removes ANNA's membership in it and its own select on T1, so no revoke is
        // expected for either. R_NEW has to be created before the grant that names it.
        Right toOldRole = onTable("R_OLD", 'S');
        toOldRole.granteeKind = GranteeKind::Role;
        row("roles dropped and created", setOf({membership("R_NEW", "ANNA")}, {"R_NEW"}),
            setOf({membership("R_OLD", "ANNA"), toOldRole}, {"R_OLD"}),
            {"drop role \"R_OLD\"", "create role \"R_NEW\"", "grant \"R_NEW\" to user \"ANNA\""});
        // B holds CARL's membership twice, from BORIS and from SYSDBA, and A just the one from
        // BORIS. The revoke names no grantor and so removes both, which is why BORIS's membership
        // is granted again although it was the same on both sides.
        Right byBoris = membership("R1", "CARL", true);
        byBoris.grantor = "BORIS";
        row("a membership revoke takes every grantor's", setOf({byBoris}, {"R1"}),
            setOf({byBoris, membership("R1", "CARL")}, {"R1"}),
            {"revoke \"R1\" from user \"CARL\"",
             "grant \"R1\" to user \"CARL\" with admin option granted by \"BORIS\""});
        row("system privileges", setOf({}, {"R1"}, {"USER_MANAGEMENT"}), setOf({}, {"R1"}),
            {"alter role \"R1\" set system privileges to USER_MANAGEMENT"});
        // Revoking UPDATE on the whole table takes CARL's UPDATE (NOTE) away too: it is granted
        // again; another privilege's columns stay.
        row("a whole-table revoke takes the columns",
            setOf({onTable("CARL", 'U', "NOTE"), onTable("CARL", 'R', "ID")}),
            setOf({onTable("CARL", 'U'), onTable("CARL", 'U', "NOTE"), onTable("CARL", 'R', "ID")}),
            {"revoke update on \"T1\" from user \"CARL\"",
             "grant update (\"NOTE\") on \"T1\" to user \"CARL\""});
    }
    // Comparing whole lists checks the order and number of statements as well as their text, so an
    // unneeded extra statement fails the row.
    void difference() {
        QFETCH(QVariant, reference);
        QFETCH(QVariant, target);
        QFETCH(QStringList, statements);
        QCOMPARE(differenceStatements(reference.value<RightSet>(), target.value<RightSet>()),
                 statements);
    }

    // The login: ISC_USER and ISC_PASSWORD, else the stored password under its rules.
    void login() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Starts empty instead of copying the process environment, so ISC_ variables set on the
        // machine running the test have no effect. With no user to be found, the first call must
        // throw.
        QProcessEnvironment env;
        QVERIFY_THROWS_EXCEPTION(Error, commandLogin(env, dir.path(), QString()));
        env.insert("ISC_USER", "ANNA");
        env.insert("ISC_PASSWORD", "from-env");
        CommandLogin login = commandLogin(env, dir.path(), QString());
        QCOMPARE(login.user, "ANNA");
        QCOMPARE(login.password, "from-env");

        const QString ini = dir.filePath("kestrel.ini");
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Security]\nPassword=stored\n");
        // Closing flushes the buffered text to disk before commandLogin reads the file.
        file.close();
        // The mode is set explicitly because the one given at creation depends on the umask.
        QCOMPARE(::chmod(QFile::encodeName(ini).constData(), 0600), 0);
        // ISC_USER stays set, so just the password now has to come from the file.
        env.remove("ISC_PASSWORD");
        login = commandLogin(env, dir.path(), QString());
        QCOMPARE(login.password, "stored");
        QVERIFY(login.warning.isEmpty());
        // Once group and others can read the file, its password is not used. The call still
        // returns, with an empty password and a warning that names the remedy, instead of
        // throwing.
        QCOMPARE(::chmod(QFile::encodeName(ini).constData(), 0644), 0);
        login = commandLogin(env, dir.path(), QString());
        QCOMPARE(login.password, QString());
        QVERIFY(login.warning.contains("chmod 600"));
    }
};

QTEST_APPLESS_MAIN(TestRightsScript)
#include "tst_rightsscript.moc"
