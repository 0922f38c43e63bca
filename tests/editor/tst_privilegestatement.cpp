// The statement text of a box and the check of the names that go into it. No server: the
// recording host only keeps the texts the row hands over, to compare them piece by piece.
#include "core/Error.h"
#include "editor/PrivilegeStatement.h"
#include "editor/RowList.h"
#include "editor/TfrTable.h"
#include "support/RecordingHost.h"
#include "support/TestText.h"

#include <QtTest>

using namespace kestrel;
using namespace kestrel::editor;

// Checks how a grant or revoke text is put together, which names are accepted for it, and that
// clicks on a row produce the same texts. The first three tests are table-driven: each _data slot
// fills the rows that its partner reads with QFETCH, and the two metatype declarations let Box and
// ObjectKind travel in those rows. The last test drives real rows through clicks and compares
// everything the host collected. Names mostly go in through padded(), since the statement keeps an
// object's trailing blanks.
Q_DECLARE_METATYPE(kestrel::editor::Box)
Q_DECLARE_METATYPE(kestrel::editor::ObjectKind)

using kestrel::test::padded;
using kestrel::test::RecordingHost;

// Qt Test finds the private slots by name and runs X_data before X, then X once per row, so a slot
// and its _data partner must be renamed together.
class TestPrivilegeStatement : public QObject {
    Q_OBJECT
private slots:
    void statementText_data();
    void statementText();
    void plainIdentifier_data();
    void plainIdentifier();
    void refusalNamesTheText_data();
    void refusalNamesTheText();
    void rowSendsTheBuiltText();
};

void TestPrivilegeStatement::statementText_data() {
    QTest::addColumn<bool>("grant");
    QTest::addColumn<Box>("box");
    QTest::addColumn<ObjectKind>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("expected");

    const QString customer = padded("CUSTOMER");
    // The blanks are counted out here instead of calling padded(), so the width itself is pinned:
    // 8 letters of CUSTOMER plus 23 blanks make 31.
    QTest::newRow("update ticked on a table")
        << true << Box::U << ObjectKind::TableOrView << customer << "JOHN"
        << "grant Update on CUSTOMER" + QString(23, ' ') + " to JOHN";
    // A procedure gets its object word between "on" and the name, and a revoke ends in "from"
    // instead of "to". The width is again 31: 9 letters plus 22 blanks.
    QTest::newRow("execute unticked on a procedure")
        << false << Box::X << ObjectKind::Procedure << padded("NEW_ORDER") << "JOHN"
        << "revoke Execute on procedure NEW_ORDER" + QString(22, ' ') + " from JOHN";
    QTest::newRow("all") << true << Box::All << ObjectKind::TableOrView << customer << "JOHN"
                         << "grant All on " + customer + " to JOHN";
    QTest::newRow("revoke all") << false << Box::All << ObjectKind::TableOrView << customer
                                << "JOHN"
                                << "revoke All on " + customer + " from JOHN";
    QTest::newRow("select") << true << Box::S << ObjectKind::TableOrView << customer << "JOHN"
                            << "grant Select on " + customer + " to JOHN";
    QTest::newRow("insert") << true << Box::I << ObjectKind::TableOrView << customer << "JOHN"
                            << "grant Insert on " + customer + " to JOHN";
    QTest::newRow("delete") << false << Box::D << ObjectKind::TableOrView << customer << "JOHN"
                            << "revoke Delete on " + customer + " from JOHN";
    QTest::newRow("references") << true << Box::R << ObjectKind::TableOrView << customer << "JOHN"
                                << "grant References on " + customer + " to JOHN";
    // With no padding left, the blank before "to" can only come from the statement itself; without
    // it the name and the preposition would run together.
    QTest::newRow("full 31 characters: one blank before the preposition")
        << true << Box::S << ObjectKind::TableOrView << QString(31, 'N') << "JOHN"
        << "grant Select on " + QString(31, 'N') + " to JOHN";
    // privilegeStatement() builds text and refuses nothing. This same user text is refused by
    // checkStatementNames(), so that check has to be made separately.
    QTest::newRow("user text goes in unchanged")
        << true << Box::S << ObjectKind::TableOrView << customer << "john with grant option"
        << "grant Select on " + customer + " to john with grant option";
    QTest::newRow("a row of no kind has no object word")
        << true << Box::S << ObjectKind::None << customer << "JOHN"
        << "grant Select on " + customer + " to JOHN";
}

void TestPrivilegeStatement::statementText() {
    QFETCH(bool, grant);
    QFETCH(Box, box);
    QFETCH(ObjectKind, kind);
    QFETCH(QString, name);
    QFETCH(QString, user);
    QFETCH(QString, expected);
    QCOMPARE(privilegeStatement(grant, box, kind, name, user), expected);
}

void TestPrivilegeStatement::plainIdentifier_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("plain");
    QTest::newRow("upper") << "JOHN" << true;
    QTest::newRow("lower") << "john" << true;
    QTest::newRow("one letter") << "J" << true;
    QTest::newRow("dollar, underscore, digit") << "JOHN$X_1" << true;
    QTest::newRow("PUBLIC") << "PUBLIC" << true;
    QTest::newRow("31 characters") << QString(31, 'A') << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << " " << false;
    QTest::newRow("leading blank") << " JOHN" << false;
    // Nothing is trimmed by isPlainIdentifier(): a padded name handed to it as it stands is
    // refused.
    QTest::newRow("trailing blank") << "JOHN " << false;
    QTest::newRow("grant option") << "JOHN with grant option" << false;
    QTest::newRow("semicolon") << "JOHN; drop table" << false;
    QTest::newRow("comment") << "PUBLIC --" << false;
    QTest::newRow("underscore first") << "_ABC" << false;
    QTest::newRow("digit first") << "1ABC" << false;
    QTest::newRow("dollar first") << "$ABC" << false;
    QTest::newRow("cyrillic") << "ИВАН" << false;
    QTest::newRow("latin letter with accent") << "JOSÉ" << false;
    QTest::newRow("quoted") << "\"John\"" << false;
    QTest::newRow("comma") << "JOHN,MARY" << false;
    QTest::newRow("tab") << "JOHN\t" << false;
    QTest::newRow("new line") << "JOHN\nX" << false;
    QTest::newRow("hyphen") << "A-B" << false;
    // QChar::isLetter() and isDigit() accept fullwidth characters, so a check built on them would
    // let this row and the next one pass. The test needs plain ASCII ranges.
    QTest::newRow("fullwidth letter") << QString::fromUtf8("Ａ") << false;
    QTest::newRow("fullwidth digit after letter") << QString::fromUtf8("A１") << false;
}

void TestPrivilegeStatement::plainIdentifier() {
    QFETCH(QString, text);
    QFETCH(bool, plain);
    QCOMPARE(isPlainIdentifier(text), plain);
}

void TestPrivilegeStatement::refusalNamesTheText_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    const QString rule = QStringLiteral("ожидается идентификатор из латинских букв, цифр, «_» и "
                                        "«$», начинающийся с буквы. Оператор не отправлен.");
    // Differs from the user rule by one word, "заглавных": object names must be in capitals, while
    // user names may be in either case.
    const QString objectRule =
        QStringLiteral("ожидается идентификатор из заглавных латинских букв, цифр, «_» и «$», "
                       "начинающийся с буквы. Оператор не отправлен.");
    QTest::newRow("user") << "JOHN with grant option" << padded("CUSTOMER")
                          << "Недопустимое имя пользователя «JOHN with grant option»: " + rule;
    QTest::newRow("empty user") << "" << padded("CUSTOMER")
                                << "Недопустимое имя пользователя «»: " + rule;
    // Both names are bad here, so the message shows which check comes first.
    QTest::newRow("user checked first")
        << "1ABC" << padded("X to PUBLIC --") << "Недопустимое имя пользователя «1ABC»: " + rule;
    // Only the padding at the end is dropped from the quoted name; the blanks inside it stay.
    QTest::newRow("object, without its padding")
        << "JOHN" << padded("X to PUBLIC --")
        << "Недопустимое имя объекта «X to PUBLIC --»: " + objectRule;
    QTest::newRow("a lower-case user is fine, a lower-case object is not")
        << "john" << padded("orders") << "Недопустимое имя объекта «orders»: " + objectRule;
    QTest::newRow("mixed case object")
        << "JOHN" << padded("Orders$1") << "Недопустимое имя объекта «Orders$1»: " + objectRule;
    // Filling the message with chained QString::arg() calls could replace the %1 or %2 inside the
    // user's text and garble the quote.
    QTest::newRow("a placeholder in the text stays as it is")
        << "%1%2" << padded("CUSTOMER") << "Недопустимое имя пользователя «%1%2»: " + rule;
    // 31 blanks are all padding, so the name counts as empty and is refused with empty quotes.
    QTest::newRow("blank name") << "JOHN" << QString(31, ' ')
                                << "Недопустимое имя объекта «»: " + objectRule;
    // Joined from pieces so that the zero is a real character in the middle of a 10-character
    // name, not the end of a C string.
    const QString withZero = QStringLiteral("NE") + QChar(0) + QStringLiteral("W_ORDER");
    QTest::newRow("a zero character in the name: the message shows it all, the NUL as ␀")
        << "JOHN" << padded(withZero)
        << QString::fromUtf8("Недопустимое имя объекта «NE␀W_ORDER»: ") + objectRule;
}

void TestPrivilegeStatement::refusalNamesTheText() {
    QFETCH(QString, user);
    QFETCH(QString, name);
    QFETCH(QString, message);
    try {
        checkStatementNames(user, name);
        // Reached only when the check lets the names through; QFAIL records the failure and leaves
        // the function.
        QFAIL("no Error thrown");
    } catch (const Error& e) {
        QCOMPARE(e.message(), message);
    }
    // The accepted side, repeated after each refusal: neither call may throw, though the object
    // names are padded and the second user is in lower case.
    checkStatementNames(QStringLiteral("JOHN"), padded("CUSTOMER"));
    checkStatementNames(QStringLiteral("john"), padded("A$_1"));
}

// The text the row hands to the host is the built one, padding included, for the clicked box
// and for the All cascade (one statement, none for the cascaded boxes).
void TestPrivilegeStatement::rowSendsTheBuiltText() {
    RecordingHost host;
    RowList rows(host);
    // This reference is used after the second add(), so adding a row must not move the rows
    // already there.
    TfrTable& table = rows.add(ObjectKind::TableOrView, padded("CUSTOMER"));
    TfrTable& proc = rows.add(ObjectKind::Procedure, padded("NEW_ORDER"));

    table.click(Box::U);
    // Update is already held, yet the click still sends a single grant of All.
    table.click(Box::All);
    table.click(Box::All);
    proc.click(Box::X);
    proc.click(Box::X);
    const QString customer = padded("CUSTOMER");
    // Compares the whole list, so an extra, missing or reordered statement fails: five clicks,
    // five texts. JOHN is the host's user, as the test sets none.
    QCOMPARE(host.sent, QStringList({
                            "grant Update on " + customer + " to JOHN",
                            "grant All on " + customer + " to JOHN",
                            "revoke All on " + customer + " from JOHN",
                            "grant Execute on procedure " + padded("NEW_ORDER") + " to JOHN",
                            "revoke Execute on procedure " + padded("NEW_ORDER") + " from JOHN",
                        }));
}

// Runs the tests without creating an application object, so nothing here may rely on an event
// loop.
QTEST_APPLESS_MAIN(TestPrivilegeStatement)
#include "tst_privilegestatement.moc"
