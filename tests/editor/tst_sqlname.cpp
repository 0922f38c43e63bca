// The grantee and object names of the statements on dialect-1 and dialect-3 databases, the
// statement texts of every object kind, and the kind rules of the privilege records. No server.
#include "core/Error.h"
#include "editor/CatalogQueries.h"
#include "editor/ObjectKind.h"
#include "editor/ObjectPrivilegeStatement.h"
#include "editor/PrivilegeStatement.h"
#include "editor/SqlName.h"
#include "support/TestText.h"

#include <QtTest>
#include <functional>
#include <optional>

using namespace kestrel;
using namespace kestrel::editor;

// Checks the functions that turn names into statement text, comparing plain strings without a
// connection. Text typed by a person goes through granteeNameFromText, which yields the name as
// stored; statementGranteeName and statementObjectName then make a stored name fit for a
// statement, bare on dialect 1 and quoted on dialect 3. objectPrivilegeStatement puts the whole
// grant or revoke together. A refusal is thrown as an Error, which outcome() turns into a string,
// so one expected column serves for results and refusals. The last tests cover the numbers and
// letters of privilege records and what depends on the ODS version.
Q_DECLARE_METATYPE(kestrel::editor::Box)
Q_DECLARE_METATYPE(kestrel::editor::ObjectKind)

using kestrel::test::padded;

namespace {

// The result, or "error: " and the message.
QString outcome(const std::function<QString()>& build) {
    try {
        return build();
    } catch (const Error& error) {
        // The prefix keeps a refusal from being taken for a returned name. Only Error is caught;
        // any other exception goes on to Qt Test.
        return QStringLiteral("error: ") + error.message();
    }
}

// For typed text on dialect 1. Lower case is allowed here because granteeNameFromText turns it
// into capitals.
const QString userRule = QStringLiteral("ожидается идентификатор из латинских букв, цифр, «_» и "
                                        "«$», начинающийся с буквы. Оператор не отправлен.");
// For names already stored, on dialect 1. Capitals only: the name is sent unquoted, the server
// would read orders as ORDERS, and the statement would reach another object.
const QString storedRule =
    QStringLiteral("ожидается идентификатор из заглавных латинских букв, цифр, «_» и «$», "
                   "начинающийся с буквы. Оператор не отправлен.");
// For dialect 3, where a name goes in quotes and nearly everything is allowed inside them.
const QString delimitedRule =
    QStringLiteral("имя не может быть пустым или содержать символ NUL. Оператор не отправлен.");

// The name is given as the message shows it, without padding and with marks in place of invisible
// characters, so it can differ from the input.
QString userRefused(const QString& name, const QString& rule) {
    return "error: Недопустимое имя пользователя «" + name + "»: " + rule;
}

QString objectRefused(const QString& name, const QString& rule) {
    return "error: Недопустимое имя объекта «" + name + "»: " + rule;
}

} // namespace

// Neither a server nor shared state is involved, so the slots do not depend on each other or on
// their order.
class TestSqlName : public QObject {
    Q_OBJECT
private slots:
    void granteeFromText_data();
    void granteeFromText();
    void namesInStatements_data();
    void namesInStatements();
    void tableAndProcedureTextsAreTodays();
    void statementOfEveryKind_data();
    void statementOfEveryKind();
    void kindsOfPrivilegeRecords();
    void firebird3ObjectsByOds();
};

void TestSqlName::granteeFromText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("dialect");
    QTest::addColumn<QString>("expected");
    for (int dialect : {1, 3}) {
        // Added to the row names so that the two rounds of the loop can be told apart in the
        // output.
        const QByteArray d = dialect == 1 ? " (dialect 1)" : " (dialect 3)";
        QTest::newRow("lower case plain" + d) << "john" << dialect << "JOHN";
        QTest::newRow("trailing blanks" + d) << "JOHN  " << dialect << "JOHN";
        QTest::newRow("upper case" + d) << "JOHN" << dialect << "JOHN";
        QTest::newRow("mixed, digits, _ and $" + d) << "Jo_1$x" << dialect << "JO_1$X";
        QTest::newRow("PUBLIC" + d) << "public" << dialect << "PUBLIC";
        // Both dialects refuse an empty name, each with the text of its own rule.
        QTest::newRow("empty" + d)
            << "" << dialect << userRefused("", dialect == 1 ? userRule : delimitedRule);
        // The blanks are dropped before the check, so the message shows an empty name and not
        // three blanks.
        QTest::newRow("blanks only" + d)
            << "   " << dialect << userRefused("", dialect == 1 ? userRule : delimitedRule);
    }
    QTest::newRow("a space inside, dialect 1")
        << "john smith" << 1 << userRefused("john smith", userRule);
    // Not a plain identifier, so it is taken as it stands: the case is kept and only the blank at
    // the end goes. Plain john becomes JOHN in the rows above.
    QTest::newRow("a space inside, dialect 3") << "john smith " << 3 << "john smith";
    QTest::newRow("cyrillic, dialect 1") << "Анна" << 1 << userRefused("Анна", userRule);
    QTest::newRow("cyrillic, dialect 3") << "Анна" << 3 << "Анна";
    QTest::newRow("grant option, dialect 1")
        << "JOHN with grant option" << 1 << userRefused("JOHN with grant option", userRule);
    // Accepted because dialect 3 quotes the name later, which makes the whole text one name and
    // not a clause of the statement.
    QTest::newRow("grant option, dialect 3: a name like any")
        << "JOHN with grant option" << 3 << "JOHN with grant option";
    // A name is what SQL reads the text as: blanks around it dropped, a delimited name exactly.
    QTest::newRow("leading blanks dropped, dialect 3") << "  john" << 3 << "JOHN";
    QTest::newRow("leading blanks dropped, dialect 1") << " MARY " << 1 << "MARY";
    QTest::newRow("a delimited name exactly") << "\"john\"" << 3 << "john";
    QTest::newRow("a delimited name, blanks around") << "  \"Анна Ли\"  " << 3 << "Анна Ли";
    // Inside quotes a doubled quote stands for one, so the name has three characters: a, a quote
    // and b.
    QTest::newRow("a delimited name, a doubled quote") << "\"a\"\"b\"" << 3 << "a\"b";
    // The quote after a is neither doubled nor the last character, so the text cannot be read as
    // one delimited name.
    QTest::newRow("a delimited name, a lone quote inside")
        << "\"a\"b\"" << 3
        << userRefused("\"a\"b\"", "имя в двойных кавычках кончается кавычкой, а кавычка внутри "
                                   "него удваивается. Оператор не отправлен.");
    QTest::newRow("a quote not closed") << "\"anna" << 3
                                        << userRefused("\"anna", "имя в двойных кавычках "
                                                                 "кончается кавычкой, а кавычка "
                                                                 "внутри него удваивается. "
                                                                 "Оператор не отправлен.");
    // Dialect 1 has no delimited names, so the quotes get a message of their own instead of the
    // general rule about letters.
    QTest::newRow("quotes in dialect 1")
        << "\"john\"" << 1
        << userRefused("\"john\"", "в диалекте 1 имя не берётся в кавычки. Оператор не отправлен.");
    // Well-formed quotes around nothing; the refusal is the one for an empty name, shown without
    // the quotes.
    QTest::newRow("empty quotes") << "\"\"" << 3 << userRefused("", delimitedRule);
    // The placeholder takes the code of the character as four hexadecimal digits.
    const QString invisible = QStringLiteral(
        "имя содержит невидимый или управляющий символ (U+%1). Оператор не отправлен.");
    // The message shows where the character stands, as a mark of its own (a control picture
    // for a C0 control, U+FFFD for any other), never the character itself: a bidi control
    // would turn the text of the message around.
    QTest::newRow("a no-break space after the name")
        << QString("MARY") + QChar(0x00A0) << 3
        << userRefused(QString::fromUtf8("MARY\uFFFD"), invisible.arg("00A0"));
    QTest::newRow("a zero-width space inside")
        << QString("MA") + QChar(0x200B) + "RY" << 3
        << userRefused(QString::fromUtf8("MA\uFFFDRY"), invisible.arg("200B"));
    QTest::newRow("a tab inside") << "MA\tRY" << 3
                                  << userRefused(QString::fromUtf8("MA␉RY"), invisible.arg("0009"));
    // The outer quotes have been taken off by the time of this check, so the message shows the
    // name alone.
    QTest::newRow("a control character in a delimited name")
        << QString("\"a") + QChar(0x001B) + "b\"" << 3
        << userRefused(QString::fromUtf8("a␛b"), invisible.arg("001B"));
    QTest::newRow("a right-to-left override, dialect 3")
        << QString("AN") + QChar(0x202E) + "NA" << 3
        << userRefused(QString::fromUtf8("AN\uFFFDNA"), invisible.arg("202E"));
    // On dialect 1 the character already breaks the identifier rule, so that text is given, yet
    // the message still shows the mark and not the character.
    QTest::newRow("a right-to-left override, dialect 1")
        << QString("AN") + QChar(0x202E) + "NA" << 1
        << userRefused(QString::fromUtf8("AN\uFFFDNA"), userRule);
    QTest::newRow("a right-to-left isolate in a delimited name")
        << QString("\"AN") + QChar(0x2067) + "NA\"" << 3
        << userRefused(QString::fromUtf8("AN\uFFFDNA"), invisible.arg("2067"));
    // NUL falls under the rule for delimited names, not under the one for invisible characters.
    // The string is joined from parts because a literal would end at the NUL.
    QTest::newRow("NUL, dialect 3") << QString("a") + QChar(0) + "b" << 3
                                    << userRefused(QString::fromUtf8("a␀b"), delimitedRule);
}

void TestSqlName::granteeFromText() {
    QFETCH(QString, text);
    QFETCH(int, dialect);
    QFETCH(QString, expected);
    QCOMPARE(outcome([&] { return granteeNameFromText(text, dialect); }), expected);
}

// The column object chooses the function: true for statementObjectName, false for
// statementGranteeName.
void TestSqlName::namesInStatements_data() {
    QTest::addColumn<bool>("object");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("dialect");
    QTest::addColumn<QString>("expected");
    // Blanks after an unquoted name mean nothing to the server, so the padding may stay in the
    // text.
    QTest::newRow("dialect 1 object keeps its padding")
        << true << padded("CUSTOMER") << 1 << padded("CUSTOMER");
    // Stored in lower case, so it was created in quotes, which dialect 1 cannot send. The message
    // shows the name without its padding.
    QTest::newRow("dialect 1 lower-case object")
        << true << padded("orders") << 1 << objectRefused("orders", storedRule);
    QTest::newRow("dialect 3 object, padding dropped")
        << true << padded("CUSTOMER") << 3 << "\"CUSTOMER\"";
    QTest::newRow("dialect 3 lower case") << true << padded("orders") << 3 << "\"orders\"";
    // A quote inside has to be doubled or it would end the name: a, quote, b becomes a, two
    // quotes, b within the outer pair.
    QTest::newRow("dialect 3 quote doubled") << true << padded("a\"b") << 3 << "\"a\"\"b\"";
    // With its quote doubled, the rest of the text stays inside the name and cannot become a
    // second grantee.
    QTest::newRow("dialect 3 statement text in a name")
        << true << padded("T\" to PUBLIC --") << 3 << "\"T\"\" to PUBLIC --\"";
    // Only the blanks at the end are padding; those in front belong to the name.
    QTest::newRow("dialect 3 leading blanks kept") << true << padded("  x y") << 3 << "\"  x y\"";
    // The length counts characters, not bytes: 31 Cyrillic letters take 62 bytes in UTF-8 and
    // still come through whole.
    QTest::newRow("dialect 3 cyrillic, 31 characters")
        << true << QString(31, QChar(0x0416)) << 3 << "\"" + QString(31, QChar(0x0416)) + "\"";
    QTest::newRow("dialect 3 NUL in a name")
        << true << QString("T") + QChar(0) + "x" << 3
        << objectRefused(QString::fromUtf8("T␀x"), delimitedRule);
    QTest::newRow("dialect 1 object with a bidi control")
        << true << QString("T") + QChar(0x202E) + "X" << 1
        << objectRefused(QString::fromUtf8("T\uFFFDX"), storedRule);
    // Nothing but padding, so the name left after dropping it is empty and is refused.
    QTest::newRow("dialect 3 blank name")
        << true << QString(31, ' ') << 3 << objectRefused("", delimitedRule);
    QTest::newRow("dialect 1 grantee") << false << "JOHN" << 1 << "JOHN";
    // Stored names are not turned into capitals. The same john is accepted by granteeNameFromText,
    // which reads typed text.
    QTest::newRow("dialect 1 grantee from the list in lower case")
        << false << "john" << 1 << userRefused("john", storedRule);
    // Dialect 3 quotes even a name that could go bare, so there is no separate case for plain
    // names.
    QTest::newRow("dialect 3 grantee") << false << "JOHN" << 3 << "\"JOHN\"";
    QTest::newRow("dialect 3 lower-case grantee") << false << "john" << 3 << "\"john\"";
    QTest::newRow("dialect 3 grantee with a quote")
        << false << "x\" with grant option" << 3 << "\"x\"\" with grant option\"";
    QTest::newRow("dialect 1 grantee with a bidi control")
        << false << QString("AN") + QChar(0x202E) + "NA" << 1
        << userRefused(QString::fromUtf8("AN\uFFFDNA"), storedRule);
    QTest::newRow("dialect 3 empty grantee") << false << "" << 3 << userRefused("", delimitedRule);
    // The one quote is doubled and then enclosed in two more, which makes four.
    QTest::newRow("a quote alone") << false << "\"" << 3 << "\"\"\"\"";
}

void TestSqlName::namesInStatements() {
    QFETCH(bool, object);
    QFETCH(QString, name);
    QFETCH(int, dialect);
    QFETCH(QString, expected);
    QCOMPARE(outcome([&] {
                 return object ? statementObjectName(name, dialect)
                               : statementGranteeName(name, dialect);
             }),
             expected);
}

// Tables, views and procedures: on dialect 1 the texts are those of the row's statements,
// padding and all, for every box and both verbs.
void TestSqlName::tableAndProcedureTextsAreTodays() {
    const QString table = padded("CUSTOMER");
    for (bool grant : {true, false}) {
        // Execute is left out here because it belongs to the procedure, checked once per verb
        // below.
        for (Box box : {Box::S, Box::U, Box::I, Box::D, Box::R, Box::All}) {
            QCOMPARE(
                objectPrivilegeStatement(grant, box, ObjectKind::TableOrView, table, "JOHN", 1),
                privilegeStatement(grant, box, ObjectKind::TableOrView, table, "JOHN"));
            // objectPrivilegeText takes no dialect and must still give the same text, padding
            // included.
            QCOMPARE(objectPrivilegeText(grant, box, ObjectKind::TableOrView, table, "JOHN"),
                     privilegeStatement(grant, box, ObjectKind::TableOrView, table, "JOHN"));
        }
        QCOMPARE(
            objectPrivilegeStatement(grant, Box::X, ObjectKind::Procedure, padded("P"), "JOHN", 1),
            privilegeStatement(grant, Box::X, ObjectKind::Procedure, padded("P"), "JOHN"));
    }
    QCOMPARE(privilegeKeyword(Box::U, ObjectKind::TableOrView), "Update");
}

void TestSqlName::statementOfEveryKind_data() {
    QTest::addColumn<bool>("grant");
    QTest::addColumn<ObjectKind>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("dialect");
    QTest::addColumn<QString>("expected");
    // On dialect 1 the name keeps its padding and JOHN stays bare; in the dialect 3 rows below
    // both are quoted and the padding is gone.
    QTest::newRow("function") << true << ObjectKind::Function << padded("F1") << 1
                              << "grant Execute on function " + padded("F1") + " to JOHN";
    QTest::newRow("package") << false << ObjectKind::Package << padded("PK1") << 1
                             << "revoke Execute on package " + padded("PK1") + " from JOHN";
    // The box is still Box::X, but for a sequence or an exception the privilege is called Usage,
    // not Execute.
    QTest::newRow("sequence") << true << ObjectKind::Sequence << padded("SEQ1") << 1
                              << "grant Usage on sequence " + padded("SEQ1") + " to JOHN";
    QTest::newRow("exception") << false << ObjectKind::Exception << padded("EX1") << 1
                               << "revoke Usage on exception " + padded("EX1") + " from JOHN";
    QTest::newRow("procedure, dialect 3")
        << true << ObjectKind::Procedure << padded("add order") << 3
        << "grant Execute on procedure \"add order\" to \"JOHN\"";
    QTest::newRow("sequence, dialect 3") << false << ObjectKind::Sequence << padded("seq") << 3
                                         << "revoke Usage on sequence \"seq\" from \"JOHN\"";
    QTest::newRow("dialect 1 refuses a lower-case function")
        << true << ObjectKind::Function << padded("f1") << 1 << objectRefused("f1", storedRule);
}

void TestSqlName::statementOfEveryKind() {
    QFETCH(bool, grant);
    QFETCH(ObjectKind, kind);
    QFETCH(QString, name);
    QFETCH(int, dialect);
    QFETCH(QString, expected);
    QCOMPARE(outcome([&] {
                 return objectPrivilegeStatement(grant, Box::X, kind, name, "JOHN", dialect);
             }),
             expected);
    // The keyword is worked out from the kind, so it is also checked for the row whose statement
    // is refused.
    const bool usage = kind == ObjectKind::Sequence || kind == ObjectKind::Exception;
    QCOMPARE(privilegeKeyword(Box::X, kind), usage ? "Usage" : "Execute");
    // Every kind in the data has a single box, Box::X, whichever word it stands for.
    QCOMPARE(isOneBoxKind(kind), true);
}

void TestSqlName::kindsOfPrivilegeRecords() {
    const std::pair<int, ObjectKind> types[] = {
        {0, ObjectKind::TableOrView}, {5, ObjectKind::Procedure}, {7, ObjectKind::Exception},
        {14, ObjectKind::Sequence},   {15, ObjectKind::Function}, {18, ObjectKind::Package}};
    // Checked in both directions: 5 must give Procedure and Procedure must give 5, so a record
    // read and a kind looked up agree.
    for (const auto& [type, kind] : types) {
        QCOMPARE(objectKindOfType(type), std::optional(kind));
        QCOMPARE(objectTypeOf(kind), type);
    }
    // Any number outside the table, a negative one included, must give no kind and not fall back
    // to some default.
    for (int other : {1, 2, 8, 9, 13, 17, -1})
        QVERIFY(!objectKindOfType(other));
    QVERIFY(!isOneBoxKind(ObjectKind::TableOrView));

    const auto box = [](ObjectKind kind, char letter) {
        return boxForObjectPrivilege(kind, QLatin1Char(letter));
    };
    QCOMPARE(box(ObjectKind::TableOrView, 'S'), std::optional(Box::S));
    QCOMPARE(box(ObjectKind::TableOrView, 'R'), std::optional(Box::R));
    // A letter that does not belong to the kind gives no box, so such a record cannot tick
    // anything on a table row.
    QCOMPARE(box(ObjectKind::TableOrView, 'X'), std::nullopt);
    QCOMPARE(box(ObjectKind::TableOrView, 'G'), std::nullopt);
    for (ObjectKind kind : {ObjectKind::Procedure, ObjectKind::Function, ObjectKind::Package}) {
        QCOMPARE(box(kind, 'X'), std::optional(Box::X));
        QCOMPARE(box(kind, 'G'), std::nullopt);
        QCOMPARE(box(kind, 'S'), std::nullopt);
    }
    // Usage is recorded as G and shown in the same Box::X that stands for Execute elsewhere. The
    // two letters are not interchangeable: X gives nothing here, as G gives nothing for a
    // procedure.
    for (ObjectKind kind : {ObjectKind::Sequence, ObjectKind::Exception}) {
        QCOMPARE(box(kind, 'G'), std::optional(Box::X));
        QCOMPARE(box(kind, 'X'), std::nullopt);
    }
    // Letters are compared exactly, so a lower-case s is not Select.
    QCOMPARE(box(ObjectKind::TableOrView, 's'), std::nullopt);
}

void TestSqlName::firebird3ObjectsByOds() {
    QVERIFY(!hasFirebird3Objects(11));
    // Below ODS 12 the list is empty, so nothing is asked about kinds the database does not have.
    QVERIFY(firebird3ObjectQueries(11).empty());
    QVERIFY(hasFirebird3Objects(12));
    QList<ObjectKind> kinds;
    for (const ObjectListQuery& query : firebird3ObjectQueries(12))
        kinds << query.kind;
    // QList compares in order, so the sequence of the queries is fixed here too, not just which
    // kinds they cover.
    QCOMPARE(kinds, QList<ObjectKind>({ObjectKind::Function, ObjectKind::Package,
                                       ObjectKind::Sequence, ObjectKind::Exception}));
    // The cast is needed because QCOMPARE wants both sides of one type.
    QCOMPARE(firebird3ObjectQueries(13).size(), size_t(4));
    QCOMPARE(nameFieldWidth(11), 31);
    QCOMPARE(nameFieldWidth(12), 31);
    // The width changes at ODS 13, one step later than the new kinds: ODS 12 has functions and
    // packages but still 31 characters.
    QCOMPARE(nameFieldWidth(13), 63);
}

// No application object is created, since nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestSqlName)
#include "tst_sqlname.moc"
