/*
 * Checks the reading and writing of rights as text, with no database behind it. Most tests follow
 * one path: parseRightsFile turns text into statements with their dialect, referenceOf turns those
 * into a RightSet for a given login, and extractScript prints the set in a fixed order. Two texts
 * therefore mean the same when their printed scripts are the same bytes, which is how the
 * hand-edited samples are judged. Faulty text has to end in an Error whose message begins with the
 * file name and line. The last tests touch the disk through a temporary folder: decoding a file,
 * naming a plan file and writing one.
 */
#include "core/Error.h"
#include "rights/RightsFile.h"
#include "rights/RightsScript.h"
#include "rights/RightsTargets.h"

#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace kestrel;
using namespace kestrel::rights;

namespace {

// Serves both as the default grantor in right() and as the login given to referenceOf, so a right
// built here without a grantor matches a statement read without "granted by".
const QString Runner = QStringLiteral("SYSDBA");

// Leaves column, grantOption and defaultRole at the defaults of Right; callers set them on the
// returned value before adding it to a set. The privilege is one letter, for example 'S' for
// select, 'X' for execute and 'M' for membership of a role.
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

// Rights of every kind --extract writes, with delimited, Cyrillic and quote-holding names.
RightSet everyKind(int dialect) {
    RightSet set;
    set.dialect = dialect;
    set.login = Runner;
    const bool three = dialect >= 3;
    // Dialect 1 refuses quoted names, so what needs quotes in dialect 3, such as the lower-case "r
    // two", is replaced by a plain upper-case name there.
    set.roles = {{"R1", {}}, {three ? "r two" : "R2", {}}};
    if (three)
        set.roles.push_back({"R3", {"USER_MANAGEMENT", "MONITOR_ANY_ATTACHMENT"}});
    const QString table = three ? QStringLiteral("Заказы") : QStringLiteral("T1");
    // The user's name holds a double quote, which SQL writes doubled inside a delimited name, so
    // the writer has to double it and the reader has to undo that.
    const QString user = three ? QStringLiteral("an\"na") : QStringLiteral("ANNA");
    // The same select goes to each of these grantee kinds, so only the kind word tells most of
    // them apart. The role uses R1, which the set creates, while the others share the name G1.
    for (const GranteeKind kind :
         {GranteeKind::User, GranteeKind::Role, GranteeKind::Procedure, GranteeKind::Function,
          GranteeKind::Package, GranteeKind::Trigger, GranteeKind::View})
        set.rights.push_back(
            right(kind, kind == GranteeKind::Role ? "R1" : "G1", ObjectKind::Relation, table, 'S'));
    set.rights.push_back(right(GranteeKind::User, "PUBLIC", ObjectKind::Relation, table, 'D'));
    // This right needs a column list, the grant option and "granted by" in a single statement,
    // since BORIS and not Runner made it.
    Right column = right(GranteeKind::User, user, ObjectKind::Relation, table, 'U', "BORIS");
    column.column = three ? QStringLiteral("note \"x\"") : QStringLiteral("NOTE");
    column.grantOption = true;
    set.rights.push_back(column);
    // The same privilege on the whole table stands beside the column right above. The two have to
    // stay separate records when read back.
    set.rights.push_back(right(GranteeKind::User, user, ObjectKind::Relation, table, 'U'));
    set.rights.push_back(right(GranteeKind::User, user, ObjectKind::Procedure, "P1", 'X'));
    set.rights.push_back(right(GranteeKind::User, user, ObjectKind::Function, "F1", 'X'));
    set.rights.push_back(right(GranteeKind::User, user, ObjectKind::Package, "K1", 'X'));
    set.rights.push_back(right(GranteeKind::User, user, ObjectKind::Generator, "S1", 'G'));
    set.rights.push_back(right(GranteeKind::User, user, ObjectKind::Exception, "E1", 'G'));
    // For a membership, grantOption stands for "with admin option"; for other rights it stands for
    // "with grant option".
    Right admin = right(GranteeKind::User, user, ObjectKind::Role, "R1", 'M');
    admin.grantOption = true;
    set.rights.push_back(admin);
    // RDB$ADMIN is Firebird's built-in role and is not in set.roles, so this covers a membership
    // whose role has no "create role" in the script.
    set.rights.push_back(
        right(GranteeKind::User, "RDB$ADMIN_USER", ObjectKind::Role, "RDB$ADMIN", 'M', "BORIS"));
    // DDL privileges name a class of objects instead of one object: 'C' on SQL$TABLES is "create
    // table", and 'O' on SQL$PROCEDURES below is "drop any procedure".
    set.rights.push_back(right(GranteeKind::Role, "R1", ObjectKind::Ddl, "SQL$TABLES", 'C'));
    Right drop = right(GranteeKind::User, user, ObjectKind::Ddl, "SQL$PROCEDURES", 'O');
    drop.grantOption = true;
    set.rights.push_back(drop);
    set.rights.push_back(right(GranteeKind::User, user, ObjectKind::Ddl, "SQL$CHARSETS", 'L'));
    // R3 exists only in the dialect 3 set, so its membership has to stay inside this branch, as
    // does the one that names "r two".
    if (three) {
        Right byDefault = right(GranteeKind::User, "BORIS", ObjectKind::Role, "r two", 'M');
        byDefault.defaultRole = true;
        set.rights.push_back(byDefault);
        set.rights.push_back(right(GranteeKind::Role, "R3", ObjectKind::Role, "R1", 'M'));
    }
    // extractReadsBack compares the rights index by index, so the set has to be in its normal
    // order before it is returned.
    set.normalize();
    return set;
}

// The reference a text gives for Runner, as the script --extract would write for it.
QString readAs(const QString& text) {
    // The name "rights.sql" is only a label for error messages; the text comes from the argument
    // and no file is opened.
    return extractScript(referenceOf(parseRightsFile(text, "rights.sql"), Runner));
}

} // namespace

// The rights file read without a database: what --extract writes reads back as the same rights,
// hand edits as the administrator means them, and what it cannot read exactly is refused with
// its line.
class TestRightsFile : public QObject {
    Q_OBJECT
private slots:
    // Every kind of right the extract writes, in both dialects, reads back as the same set: the
    // script written from what was read is the same bytes.
    void extractReadsBack_data() {
        QTest::addColumn<int>("dialect");
        QTest::newRow("dialect 3") << 3;
        QTest::newRow("dialect 1") << 1;
    }
    void extractReadsBack() {
        QFETCH(int, dialect);
        const RightSet set = everyKind(dialect);
        const QString script = extractScript(set);
        const RightsFile file = parseRightsFile(script, "rights.sql");
        // A dialect 1 script has no "set sql dialect" line, so for that row the reader has to
        // arrive at 1 from the absence of the statement.
        QCOMPARE(file.dialect, dialect);
        const RightSet read = referenceOf(file, Runner);
        // Equal bytes alone would not reveal a field that the script leaves out, so the records
        // themselves are compared below as well.
        QCOMPARE(extractScript(read), script);
        // A failed QCOMPARE leaves the test function, so the loop below never indexes past the end
        // of read.rights.
        QCOMPARE(read.rights.size(), set.rights.size());
        for (std::size_t i = 0; i < set.rights.size(); ++i) {
            QVERIFY(read.rights[i].key() == set.rights[i].key());
            QVERIFY(read.rights[i].sameValues(set.rights[i]));
        }
        // Roles are kept apart from the rights, so the loop above does not cover them; this also
        // compares their system privileges.
        QCOMPARE(read.roles, set.roles);
    }

    // A file edited by hand reads as the administrator means it: the expected script is what
    // --extract would write for the rights meant.
    void handEdits_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("meant");
        // Without this line the text is read as dialect 1, where the quoted names in these rows
        // would be refused.
        const QString head = "set sql dialect 3;\n";
        QTest::newRow("a line removed, a grant added, comments")
            << head + "-- kept in git\n"
                      "grant select on \"T1\" to user \"ANNA\"; /* why: reports */\n"
                      "grant insert on \"T1\" to user \"BORIS\";\n"
                      "commit;\n"
            << head + "grant select on \"T1\" to user \"ANNA\";\n"
                      "grant insert on \"T1\" to user \"BORIS\";\ncommit;\n";
        // The printed order does not depend on the file: the role comes first, then its
        // membership, then the grants with T1 before T2.
        QTest::newRow("lines reordered, a role created after its grants")
            << head + "grant select on \"T2\" to role \"R1\";\n"
                      "grant \"R1\" to user \"ANNA\";\n"
                      "grant select on \"T1\" to role \"R1\";\n"
                      "create role \"R1\";\n"
            << head + "create role \"R1\";\ngrant \"R1\" to user \"ANNA\";\n"
                      "grant select on \"T1\" to role \"R1\";\n"
                      "grant select on \"T2\" to role \"R1\";\ncommit;\n";
        // Unquoted names are folded to upper case, so orders becomes "ORDERS". The grantee anna
        // has no kind word and no role of that name is created, so it is read as a user.
        QTest::newRow("plain names in any case, keywords in capitals, one statement on lines")
            << head + "GRANT Select\n  ON orders\n  TO anna WITH GRANT OPTION;\n"
                      "Grant Execute On Procedure add_order To Procedure P2;\n"
            << head + "grant select on \"ORDERS\" to user \"ANNA\" with grant option;\n"
                      "grant execute on procedure \"ADD_ORDER\" to procedure \"P2\";\ncommit;\n";
        QTest::newRow("a bare grantee is a role when the file creates it")
            << head + "create role R_SALES; grant select on T1 to R_SALES, JOHN;\n"
                      "grant R_SALES to JOHN;\n"
            << head + "create role \"R_SALES\";\ngrant \"R_SALES\" to user \"JOHN\";\n"
                      "grant select on \"T1\" to user \"JOHN\";\n"
                      "grant select on \"T1\" to role \"R_SALES\";\ncommit;\n";
        // Each list is spread into single rights. The update on two columns gives one right for
        // "A", folded to upper case, and one for "b", kept as quoted; "all privileges" gives
        // select, insert, update, delete and references.
        QTest::newRow("lists, all, columns, table keyword")
            << head + "grant select, update (A, \"b\"), references on table T1 to ANNA;\n"
                      "grant all privileges on T2 to PUBLIC;\n"
            << head + "grant select on \"T1\" to user \"ANNA\";\n"
                      "grant update (\"A\") on \"T1\" to user \"ANNA\";\n"
                      "grant update (\"b\") on \"T1\" to user \"ANNA\";\n"
                      "grant references on \"T1\" to user \"ANNA\";\n"
                      "grant select on \"T2\" to PUBLIC;\ngrant insert on \"T2\" to PUBLIC;\n"
                      "grant update on \"T2\" to PUBLIC;\ngrant delete on \"T2\" to PUBLIC;\n"
                      "grant references on \"T2\" to PUBLIC;\ncommit;\n";
        // The order of the repeats does not matter: the third statement, without the option, does
        // not take away what the second one gave.
        QTest::newRow("a grant repeated, once with the option: one record with it")
            << head + "grant select on T1 to ANNA;\n"
                      "grant select on T1 to ANNA with grant option;\n"
                      "grant select on T1 to ANNA;\n"
            << head + "grant select on \"T1\" to user \"ANNA\" with grant option;\ncommit;\n";
        // SYSDBA is Runner here, so the first two statements merge into one right printed without
        // "granted by". BORIS is another grantor, so his grant stays a second record.
        QTest::newRow("granted by the one who applies: the same record as without")
            << head + "grant select on T1 to ANNA granted by SYSDBA;\n"
                      "grant select on T1 to ANNA;\ngrant select on T1 to ANNA granted by user "
                      "BORIS;\n"
            << head + "grant select on \"T1\" to user \"ANNA\" granted by \"BORIS\";\n"
                      "grant select on \"T1\" to user \"ANNA\";\ncommit;\n";
        // The extra ';' and the additional commits add nothing to the result, which ends in a
        // single commit. The DDL list becomes three statements, one for each privilege.
        QTest::newRow("generator for sequence, DDL lists, several commits, empty statements")
            << head + "grant usage on generator G1 to ANNA;;\ncommit work;\n"
                      "grant create table, alter any character set, drop any view to ANNA;\n"
                      "commit;\ncommit;\n"
            << head + "grant alter any character set to user \"ANNA\";\n"
                      "grant create table to user \"ANNA\";\n"
                      "grant drop any view to user \"ANNA\";\n"
                      "grant usage on sequence \"G1\" to user \"ANNA\";\ncommit;\n";
        // A kind word counts as one only when a name follows it: "view V1" is a view, but
        // "package" right before the ';' is a user called PACKAGE.
        QTest::newRow("a name that is a keyword's word, after a grantee kind")
            << head + "grant select on T1 to user \"VIEW\", view V1, package;\n"
            << head + "grant select on \"T1\" to view \"V1\";\n"
                      "grant select on \"T1\" to user \"PACKAGE\";\n"
                      "grant select on \"T1\" to user \"VIEW\";\ncommit;\n";
        QTest::newRow("dialect 1, no set")
            << "grant select on t1 to anna;\ncreate role r1;\n"
            << "create role R1;\ngrant select on T1 to user ANNA;\ncommit;\n";
        // A QChar cannot hold U+1F600, so the string is filled with x and each x is then replaced.
        // Every such character takes two UTF-16 units, making the QString 126 units long, yet it
        // has to pass because the limit of 63 counts characters.
        const QString wide = QString(63, u'x').replace(u'x', QStringLiteral("\U0001F600"));
        QTest::newRow("63 characters outside the basic plane: a name as long as can be")
            << head + "grant select on \"" + wide + "\" to ANNA;\n"
            << head + "grant select on \"" + wide + "\" to user \"ANNA\";\ncommit;\n";
        // With no "set sql dialect" in the text the result is dialect 1, so not even that line is
        // printed.
        QTest::newRow("empty: no rights at all") << "-- nothing\n"
                                                 << "commit;\n";
    }
    void handEdits() {
        QFETCH(QString, text);
        QFETCH(QString, meant);
        QCOMPARE(readAs(text), meant);
    }

    // The statement forms of the DDL privileges on the database itself (create database as a
    // security database holds it), and a role's owner holding its own role, as Firebird 4 and
    // --extract write them.
    void databaseAndOwnRole() {
        const RightsFile file = parseRightsFile(
            "set sql dialect 3;\ncreate role \"R1\";\ngrant \"R1\" to user \"SYSDBA\";\n"
            "grant alter database, create database to user \"U2\";\n"
            "grant drop database to role \"R1\" with grant option granted by \"BORIS\";\n",
            "rights.sql");
        const RightSet set = referenceOf(file, Runner);
        // One membership, two rights from the "alter database, create database" list and one drop
        // make four.
        QCOMPARE(set.rights.size(), std::size_t(4));
        // Memberships come before the other rights in the set, so the grant of R1 is at index 0.
        const Right& own = set.rights[0];
        QCOMPARE(own.objectKind, ObjectKind::Role);
        QCOMPARE(own.object, QStringLiteral("R1"));
        QCOMPARE(own.grantee, Runner);
        QCOMPARE(own.grantor, Runner);
        QCOMPARE(own.privilege, 'M');
        // The four rights carry the letters M, L, C and O, one each, so the first match is the one
        // meant. The result of the search is dereferenced at once, so the letter asked for must be
        // in the set.
        const auto withPrivilege = [&](char privilege) {
            return *std::find_if(set.rights.begin(), set.rights.end(),
                                 [&](const Right& r) { return r.privilege == privilege; });
        };
        const Right alter = withPrivilege('L');
        const Right drop = withPrivilege('O');
        const Right create = withPrivilege('C');
        // The statement gives no object name after "database"; the right is kept under
        // SQL$DATABASE, for create, alter and drop alike.
        QCOMPARE(create.object, QStringLiteral("SQL$DATABASE"));
        QCOMPARE(create.grantee, QStringLiteral("U2"));
        QCOMPARE(alter.objectKind, ObjectKind::Ddl);
        QCOMPARE(alter.object, QStringLiteral("SQL$DATABASE"));
        QCOMPARE(alter.grantee, QStringLiteral("U2"));
        // Nothing in this statement says who granted, so the grantor is the login given to
        // referenceOf; the drop below names BORIS and keeps him.
        QCOMPARE(alter.grantor, Runner);
        QCOMPARE(drop.object, QStringLiteral("SQL$DATABASE"));
        QCOMPARE(drop.privilege, 'O');
        QCOMPARE(drop.granteeKind, GranteeKind::Role);
        QVERIFY(drop.grantOption);
        QCOMPARE(drop.grantor, QStringLiteral("BORIS"));
    }

    // What the file cannot hold, or Kestrel cannot read exactly, is refused with the line of the
    // fault (a statement cut by the end of the file: the line it begins on).
    void refused_data() {
        QTest::addColumn<QString>("text");
        // The line expected in the message prefix; "says" is a fragment that has to appear
        // somewhere in the same message.
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("says");
        const QString head = "set sql dialect 3;\ngrant select on T1 to ANNA;\n";
        QTest::newRow("drop table among the grants")
            << head + "drop table T1;\ngrant select on T2 to ANNA;\n"
            << 3 << "\"drop table\"";
        QTest::newRow("revoke") << head + "revoke select on T1 from ANNA;\n"
                                << 3 << "\"revoke select\" is not a statement";
        QTest::newRow("cut in the middle, at the end")
            << head + "grant select on T2\n  to" << 3 << "cut short";
        QTest::newRow("cut in the middle, the next statement after it")
            << head + "grant select on T2 to\ngrant select on T3 to ANNA;\n"
            << 4 << "the statement that begins on line 3 ends with ';'";
        // The statement is complete but for its ';'. It is refused all the same, since it cannot
        // be told from one that lost its end, such as a "with grant option".
        QTest::newRow("no ';' at the end")
            << head + "grant select on T2 to ANNA" << 3 << "cut short";
        QTest::newRow("an unclosed quote") << head + "grant select on \"T2 to ANNA;\n"
                                           << 3 << "double quotes opened here";
        QTest::newRow("an unclosed comment")
            << head + "/* reason\n\ngrant select on T2 to ANNA;" << 3 << "not closed";
        QTest::newRow("an empty name") << head + "grant select on \"\" to ANNA;\n" << 3 << "empty";
        QTest::newRow("a name ending in a blank") << head + "grant select on T2 to \"ANNA \";\n"
                                                  << 3 << "ends in a blank";
        QTest::newRow("a name with a character no one sees")
            << head + "\ngrant select on T2 to \"AN\u202ENA\";\n"
            << 4 << "U+202E";
        // The NUL is added as a QChar because a char literal converted to QString would end at it.
        QTest::newRow("a NUL in a name")
            << head + QStringLiteral("grant select on \"T") + QChar(0) + "\" to ANNA;\n"
            << 3 << "U+0000";
        // 64 characters are one more than the longest name accepted in handEdits.
        QTest::newRow("a name too long")
            << head + "grant select on \"" + QString(64, u'x') + "\" to ANNA;\n"
            << 3 << "longer";
        QTest::newRow("a name too long by one character outside the basic plane")
            << head + "grant select on \"" +
                   QString(64, u'x').replace(u'x', QStringLiteral("\U0001F600")) + "\" to ANNA;\n"
            << 3 << "longer";
        // This row leaves out head on purpose: the text is then dialect 1 and the fault is on its
        // first line.
        QTest::newRow("a quoted name in dialect 1") << "grant select on \"T1\" to ANNA;\n"
                                                    << 1 << "dialect 1";
        QTest::newRow("a string literal") << head + "grant select on 'T1' to ANNA;\n" << 3 << "'''";
        // U+0417 is the first letter of the name. Cyrillic is accepted between double quotes, as
        // in everyKind, but not in a plain name.
        QTest::newRow("a letter outside the names") << head + "grant select on Заказы to ANNA;\n"
                                                    << 3 << "U+0417";
        QTest::newRow("execute on a table") << head + "grant execute on T2 to ANNA;\n"
                                            << 3 << "\"execute\" is not a privilege on a table";
        // A column list may follow update but not select, so after "select" the reader expects
        // only "on" or a comma.
        QTest::newRow("columns of select") << head + "grant select (A) on T2 to ANNA;\n"
                                           << 3 << "\"on\" or ','";
        QTest::newRow("admin option on a privilege")
            << head + "grant select on T2 to ANNA with admin option;\n"
            << 3 << "with grant option";
        QTest::newRow("a role to a procedure") << head + "grant R1 to procedure P1;\n"
                                               << 3 << "to a user or a role";
        QTest::newRow("a role created twice")
            << head + "create role R1;\n\ncreate role \"R1\" set system privileges to X;\n"
            << 5 << "first on line 3";
        QTest::newRow("another dialect") << "set sql dialect 2;\n" << 1 << "1 or 3";
        QTest::newRow("an unknown DDL kind") << head + "grant create index to ANNA;\n"
                                             << 3 << "a kind of object";
        QTest::newRow("something after the grantee")
            << head + "grant select on T2 to ANNA, BORIS CARL;\n"
            << 3 << "\"CARL\"";
    }
    void refused() {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(QString, says);
        // The message has to be examined, not just the type of the exception, so the error is
        // caught by hand. QFAIL covers the case where nothing is thrown.
        try {
            parseRightsFile(text, "rights.sql");
            QFAIL("read without a refusal");
        } catch (const Error& error) {
            const QString prefix = QStringLiteral("rights.sql:%1: ").arg(line);
            QVERIFY2(error.message().startsWith(prefix), qPrintable(error.message()));
            QVERIFY2(error.message().contains(says), qPrintable(error.message()));
        }
    }

    // The file as read from disk: UTF-8 (a byte order mark allowed), other bytes refused with
    // their line; a missing file named.
    void fromDisk() {
        QTemporaryDir dir;
        // The QFile closes when the lambda returns, so the bytes are on disk before readRightsFile
        // opens the same path.
        const auto write = [&](const char* name, const QByteArray& bytes) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        // The first three bytes are the UTF-8 byte order mark, which must not become part of the
        // word "set"; D0 97 is the letter З in UTF-8.
        write("bom.sql", "\xEF\xBB\xBFset sql dialect 3;\ngrant select on \"\xD0\x97\" to ANNA;\n");
        const RightsFile bom = readRightsFile(dir.filePath("bom.sql"));
        QCOMPARE(bom.rights.size(), std::size_t(1));
        QCOMPARE(bom.rights[0].object, QStringLiteral("З"));
        write("latin1.sql", "set sql dialect 3;\n\ngrant select on \"\xC4\" to ANNA;\n");
        // This line proves that the call throws; the try block after it only looks at the text of
        // the message and would pass if nothing were thrown.
        QVERIFY_THROWS_EXCEPTION(Error, readRightsFile(dir.filePath("latin1.sql")));
        try {
            readRightsFile(dir.filePath("latin1.sql"));
        } catch (const Error& error) {
            QVERIFY2(error.message().endsWith("latin1.sql:3: the file is not UTF-8 text"),
                     qPrintable(error.message()));
        }
        try {
            readRightsFile(dir.filePath("missing.sql"));
            QFAIL("a missing file read");
        } catch (const Error& error) {
            QVERIFY2(error.message().contains("missing.sql"), qPrintable(error.message()));
        }
    }

    // The --output folder's file names: no database path leads out of the folder or hides its
    // file, and two paths that make one name get two files.
    void planFileNames_data() {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("name");
        // The ':' and each '/' become '_', which gives the two underscores after localhost; dots
        // inside the name stay.
        QTest::newRow("a server path")
            << "localhost:/data/shop.fdb" << QStringList{} << "localhost__data_shop.fdb.sql";
        // With the slashes replaced the name would begin with a dot and be hidden, so that first
        // dot becomes '_' too. The other dots are harmless without a separator.
        QTest::newRow("up and out")
            << "../../etc/cron.d/x" << QStringList{} << "_._.._etc_cron.d_x.sql";
        QTest::newRow("dots only") << ".." << QStringList{} << "_..sql";
        // Each letter outside ASCII becomes one '_': five for the name and one for the slash
        // before it make six.
        QTest::newRow("not ASCII") << "/data/Склад.fdb" << QStringList{} << "_data______.fdb.sql";
        QTest::newRow("empty") << "" << QStringList{} << "database.sql";
        // Names are compared without regard to case and numbering starts at 2: a__x.sql is taken,
        // A__X-2.sql blocks the next one, so the result is -3.
        QTest::newRow("taken twice, in another case")
            << "a:/x" << QStringList{"a__x.sql", "A__X-2.sql"} << "a__x-3.sql";
        // The name is cut to 120 characters before ".sql" is added.
        QTest::newRow("long") << QString(300, u'x') << QStringList{} << QString(120, u'x') + ".sql";
    }
    void planFileNames() {
        QFETCH(QString, database);
        QFETCH(QStringList, taken);
        QFETCH(QString, name);
        QCOMPARE(planFileName(database, taken), name);
    }

    // A plan is written into a regular file only: a link in its place is not followed.
    void planFileRefusesLinks() {
        QTemporaryDir dir;
        const QString outside = dir.filePath("outside.txt");
        QFile target(outside);
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write("kept");
        target.close();
        const QString plan = dir.filePath("plan.sql");
        QVERIFY(QFile::link(outside, plan));
        QVERIFY_THROWS_EXCEPTION(Error, writePlanFile(plan, "grant select on T1 to ANNA;\n"));
        // The file behind the link is read again by its own path, since a refusal that came after
        // opening the link for writing could already have emptied it.
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), QByteArray("kept"));
        // Removes the link itself and not the file it points to, so the next call finds nothing at
        // this path and creates a regular file.
        QVERIFY(QFile::remove(plan));
        writePlanFile(plan, "one\n");
        // A regular file already there is accepted and replaced whole: only "two" remains, with
        // nothing of the first text before it.
        writePlanFile(plan, "two\n");
        QFile written(plan);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("two\n"));
    }
};

// No application object is created, so what these tests call must work without one.
QTEST_APPLESS_MAIN(TestRightsFile)
#include "tst_rightsfile.moc"
