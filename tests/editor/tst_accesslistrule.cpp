// The access list rule that keeps Kestrel from sending what stops the server's database (a
// package grantee beside a column grant on one table or view), the reading of the statements it
// is asked about, and the server versions it applies to. No server.
#include "editor/AccessListGuard.h"
#include "editor/AccessListRule.h"

#include <QtTest>

using namespace kestrel::editor;

namespace {

// A record list written "package:K1", "U1/A" (a column grant), "role:R1/A", "PUBLIC/A" ...,
// separated by ';'; no kind: a user.
std::vector<AccessRecord> recordsOf(const QString& text) {
    // "package:K1;U1/A" becomes two records: K1 of the package kind without a column, and U1 with
    // column A and the kind a new AccessRecord starts with. Records keep the order of the text, so
    // the rows can test both orders of the same pair.
    std::vector<AccessRecord> records;
    // Each item is a copy because the kind's prefix is cut off it below. Empty parts are skipped,
    // so an empty text yields no records at all rather than one with an empty name.
    for (QString item : text.split(u';', Qt::SkipEmptyParts)) {
        AccessRecord record;
        for (const GranteeKind kind : GranteeKinds) {
            const QString word = granteeKeyword(kind) + QLatin1Char(':');
            if (item.startsWith(word)) {
                record.granteeKind = kind;
                item.remove(0, word.size());
            }
        }
        // The split comes after the prefix is gone, so parts[0] is the bare name: "role:R1/A"
        // gives R1 and A. Without a '/' the column stays unset, which stands for a grant on the
        // whole table.
        const QStringList parts = item.split(u'/');
        record.grantee = parts[0];
        if (parts.size() > 1)
            record.column = parts[1];
        records.push_back(record);
    }
    return records;
}

// Writes the package first and the column grant after it, whatever order the records had: "K1
// U1/A". The table is not part of the text.
QString faultText(const std::optional<AccessListFault>& fault) {
    if (!fault)
        return QStringLiteral("none");
    return fault->package + QLatin1Char(' ') + fault->columnGrantee + QLatin1Char('/') +
           fault->column;
}

// Flattens a change to one comparable line: verb, privilege letters, columns, object, then the
// grantee's type number and name. "revoke option U(A) T1 8:U1" takes back only the grant option on
// column A. A "with grant option" leaves no mark in the text.
QString changeText(const std::optional<AccessChange>& change) {
    if (!change)
        return QStringLiteral("none");
    QString text = change->grant ? QStringLiteral("grant") : QStringLiteral("revoke");
    if (change->optionOnly)
        text += QStringLiteral(" option");
    text += QLatin1Char(' ') + change->privileges;
    if (!change->columns.isEmpty())
        text += QLatin1Char('(') + change->columns.join(u',') + QLatin1Char(')');
    // The type number tells apart grantees of the same name: in the rows below 8 is a user, 18 a
    // package and 5 a procedure.
    text += QLatin1Char(' ') + change->object + QLatin1Char(' ') +
            QString::number(userTypeOf(change->grantee.granteeKind)) + QLatin1Char(':') +
            change->grantee.grantee;
    return text;
}

} // namespace

// Qt Test pairs each slot with the one of the same name ending in _data and runs it once per row.
// Values are streamed in the order of the addColumn calls, so a new column must be added to every
// row in the same place.
class TestAccessListRule : public QObject {
    Q_OBJECT

private slots:
    void rule_data() {
        QTest::addColumn<QString>("records");
        QTest::addColumn<QString>("fault");
        QTest::newRow("the minimal case") << "package:K1;U1/A"
                                          << "K1 U1/A";
        QTest::newRow("the other order") << "U1/A;package:K1"
                                         << "K1 U1/A";
        // recordsOf sets no kind for PUBLIC, so this record differs from a user's only by its
        // name, and the rule has to go by that.
        QTest::newRow("a column grant to PUBLIC") << "package:K1;PUBLIC/A"
                                                  << "none";
        QTest::newRow("a package alone") << "package:K1;U1;U2"
                                         << "none";
        QTest::newRow("column grants, no package") << "U1/A;U2/B;procedure:P1"
                                                   << "none";
        QTest::newRow("a procedure beside a column grant") << "procedure:P1;U1/A"
                                                           << "none";
        QTest::newRow("a role's column grant beside a package") << "package:K1;role:R1/A"
                                                                << "K1 R1/A";
        // A single record serves here as both halves of the fault, so K1 appears as the package
        // and as the column's grantee.
        QTest::newRow("the package's own column grant (wider than the server's order)")
            << "package:K1/A"
            << "K1 K1/A";
        // Both records carry a column; the expected fault pairs the package with U1's grant, not
        // with its own.
        QTest::newRow("a package's column grant beside a user's") << "U1/A;package:K1/A"
                                                                  << "K1 U1/A";
        QTest::newRow("nothing") << ""
                                 << "none";
    }
    void rule() {
        QFETCH(QString, records);
        QFETCH(QString, fault);
        QCOMPARE(faultText(accessListFault(QStringLiteral("T1"), recordsOf(records))), fault);
    }

    void statements_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("change");
        QTest::newRow("a box") << "grant Select on T1 to U1"
                               << "grant S T1 8:U1";
        QTest::newRow("a package") << "grant Select on T1 to package K1"
                                   << "grant S T1 18:K1";
        // Quoted names lose their outer quotes, keep case and blanks, and a doubled quote inside
        // becomes one: "b ""c" is read as b "c.
        QTest::newRow("columns, quoted, dialect 3")
            << "grant Update (\"A\", \"b \"\"c\") on \"T 1\" to \"U1\" with grant option"
            << "grant U(A,b \"c) T 1 8:U1";
        QTest::newRow("all") << "revoke All on T1 from procedure P1"
                             << "revoke SIUDR T1 5:P1";
        // Without the word package before it, K1 is read as a user (8), although other rows use
        // the same name for a package.
        QTest::newRow("all privileges, table word") << "grant all privileges on table T1 to K1"
                                                    << "grant SIUDR T1 8:K1";
        // Letters and columns are gathered for the statement as a whole, so the (A) written after
        // update stands beside both S and U.
        QTest::newRow("a list") << "grant select, update (A) on T1 to U1"
                                << "grant SU(A) T1 8:U1";
        QTest::newRow("the option alone")
            << "revoke grant option for Update (A) on T1 from U1 granted by BORIS"
            << "revoke option U(A) T1 8:U1";
        // PACKAGE counts as the keyword only when a name follows it; as the last word it is the
        // grantee itself.
        QTest::newRow("a user named PACKAGE") << "grant select on T1 to PACKAGE"
                                              << "grant S T1 8:PACKAGE";
        QTest::newRow("lower case unquoted") << "grant select on t1 to package k1"
                                             << "grant S T1 18:K1";
        // From here on the statements change no table's access list, so the reader must return
        // nothing for them, even where the grantee is a package.
        QTest::newRow("a procedure's right") << "grant Execute on procedure P1 to package K1"
                                             << "none";
        QTest::newRow("a sequence") << "grant Usage on sequence S1 to package K1"
                                    << "none";
        QTest::newRow("a role") << "grant R1 to U1"
                                << "none";
        QTest::newRow("a DDL privilege") << "grant create table to U1"
                                         << "none";
        QTest::newRow("a savepoint") << "savepoint KESTREL_CHANGE"
                                     << "none";
        // The grant sits inside a string literal of the block, and the reader does not look into
        // it.
        QTest::newRow("a block") << "execute block as begin execute statement 'grant select on "
                                    "T1 to package K1'; end"
                                 << "none";
    }
    void statements() {
        QFETCH(QString, sql);
        QFETCH(QString, change);
        QCOMPARE(changeText(accessChangeOf(sql)), change);
    }

    // The records the statements leave, from what the database held, as the rule sees them.
    void book_data() {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("fault");
        QTest::newRow("a package granted beside a held column grant")
            << QStringList{"grant select on T1 to package K1"} << "K1 U1/A";
        // A revoke on the whole table also removes the record for column A, so the package that
        // follows finds no column grant. The next row revokes column B only, which leaves A in
        // place and the fault with it.
        QTest::newRow("the column grant revoked first")
            << QStringList{"revoke update on T1 from U1", "grant select on T1 to package K1"}
            << "none";
        QTest::newRow("another column revoked")
            << QStringList{"revoke update (B) on T1 from U1", "grant select on T1 to package K1"}
            << "K1 U1/A";
        // Taking back the option leaves the privilege itself, so U1's record on A still counts.
        QTest::newRow("only the option taken back")
            << QStringList{"revoke grant option for update (A) on T1 from U1",
                           "grant select on T1 to package K1"}
            << "K1 U1/A";
        QTest::newRow("the package on another table")
            << QStringList{"grant select on T2 to package K1"} << "none";
    }
    void book() {
        QFETCH(QStringList, statements);
        QFETCH(QString, fault);
        AccessRecordBook held;
        // The starting state of every row: U1 holds update on column A of T1.
        held.entries.push_back({"T1", "U", {GranteeKind::User, "U1", "A"}});
        // The result is dereferenced unchecked, so rows may only use statements that
        // accessChangeOf reads as a change.
        for (const QString& sql : statements)
            held.apply(*accessChangeOf(sql));
        const auto t1 = held.faultOf("T1");
        const auto t2 = held.faultOf("T2");
        // T2 is looked at only when T1 has no fault. In the last row K1 is on T2 and U1's column
        // grant on T1, so neither table has both and the answer is none.
        QCOMPARE(faultText(t1 ? t1 : t2), fault);
    }

    void versions_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("faulty");
        for (const char* seen : {"3.0.11", "3.0.14", "4.0.5", "4.0.7", "5.0.1", "6.0.0"})
            QTest::newRow(seen) << seen << true;
        QTest::newRow("no version") << "" << true;
        // Text that cannot be read as a version counts as affected, so the rule stays in force
        // when the version is unknown.
        QTest::newRow("not a version") << "WI-V3.0" << true;
    }
    void versions() {
        QFETCH(QString, version);
        QFETCH(bool, faulty);
        QCOMPARE(serverHasBadAcl(version), faulty);
    }

    // The refusal says why and what works instead, and names the records.
    void refusalText() {
        const QString text = accessListRefusal({"T1", "K1", "U1", "A"});
        // The phrases are UTF-8 bytes in narrow literals, hence fromUtf8 before the search. A
        // failure prints the whole refusal, not the missing part.
        for (const char* part : {"T1", "K1", "U1", "A", "bad ACL", "всех пользователей",
                                 "на всю таблицу", "процедуре"})
            QVERIFY2(text.contains(QString::fromUtf8(part)), qPrintable(text));
    }
};

// Runs without an application object, since nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestAccessListRule)
#include "tst_accesslistrule.moc"
