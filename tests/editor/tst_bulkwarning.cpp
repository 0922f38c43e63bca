// The parts of the Set and Clear buttons that reach no database: the warning's text, the All
// button pressing the letter buttons, and the outcome when nothing could be sent (the rows'
// host fails the test if a statement is ever sent).
#include "editor/BulkAction.h"
#include "editor/RowList.h"
#include "support/RecordingHost.h"

#include <QTest>
#include <memory>

using namespace kestrel::editor;
using kestrel::test::RecordingHost;

namespace {

// Builds the pressed state from letters: "UR" gives U and R down and the other five up, "" gives
// none. Case matters, order and repeats don't. A is set like any other letter and followAll() is
// not called, so "A" yields A down with the six others still up.
ColumnButtons buttons(const QString& letters) {
    ColumnButtons b;
    b.S = letters.contains('S');
    b.U = letters.contains('U');
    b.I = letters.contains('I');
    b.D = letters.contains('D');
    b.R = letters.contains('R');
    b.X = letters.contains('X');
    b.A = letters.contains('A');
    return b;
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the table whose rows its
// namesake fetches, one run per row.
class TestBulkWarning : public QObject {
    Q_OBJECT

private slots:
    void warningText_data() {
        QTest::addColumn<bool>("noObject");
        QTest::addColumn<bool>("noPrivilege");
        QTest::addColumn<QString>("text");

        // The leading \r ends no line of its own: after a message that already ends in \r it
        // leaves an empty line, and with no message the text starts with it.
        const QString explanation = QStringLiteral(
            "\rКнопки \"Установить\" (\"Очистить\") предоставляют (снимают) отмеченные\r"
            "кнопками вверху списка права по выбранным таблицам.");
        QTest::newRow("both: no-privilege line first")
            << true << true
            << QStringLiteral("Не указан ни один предоставляемый (снимаемый) грант.\r"
                              "Не выбран ни один объект БД.\r") +
                   explanation;
        QTest::newRow("no object")
            << true << false << QStringLiteral("Не выбран ни один объект БД.\r") + explanation;
        QTest::newRow("no privilege")
            << false << true
            << QStringLiteral("Не указан ни один предоставляемый (снимаемый) грант.\r") +
                   explanation;
        // The text is built even when neither flag is set; showWarning() is what then keeps it
        // from being shown.
        QTest::newRow("neither") << false << false << explanation;
    }

    void warningText() {
        QFETCH(bool, noObject);
        QFETCH(bool, noPrivilege);
        QFETCH(QString, text);

        const QString actual = bulkWarningText(noObject, noPrivilege);
        QCOMPARE(actual, text);
        QVERIFY(!actual.contains('\n'));
        // The outer parentheses keep the comma inside the braces from being read as a separator of
        // the macro's arguments.
        QCOMPARE((BulkOutcome{noObject, noPrivilege}.showWarning()), noObject || noPrivilege);
    }

    void warningReadsLineByLine() {
        const QStringList lines = bulkWarningText(true, true).split('\r');
        // Two messages, the empty line from the doubled \r, and two lines of explanation make
        // five. A failed QCOMPARE returns from the test, so the indexes below stay in range.
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], QStringLiteral("Не указан ни один предоставляемый (снимаемый) грант."));
        QCOMPARE(lines[1], QStringLiteral("Не выбран ни один объект БД."));
        QCOMPARE(lines[2], QString());
        QVERIFY(lines[3].startsWith(QStringLiteral("Кнопки \"Установить\"")));
        QVERIFY(lines[4].endsWith(QStringLiteral("по выбранным таблицам.")));
    }

    void theAllButtonSetsTheLetterButtons() {
        ColumnButtons b = buttons("UR");
        b.A = true;
        // Starting from a mix of raised and pressed letters shows that followAll() sets all of
        // them to A's state rather than toggling each.
        b.followAll();
        QVERIFY(b.S && b.U && b.I && b.D && b.R && b.X && b.A);

        b.X = false; // raised by itself: A stays pressed
        QVERIFY(b.A && !b.none());

        // X is already up here, so releasing A must leave it up while the other five are raised.
        b.A = false;
        b.followAll();
        QVERIFY(b.none());
    }

    // Cases where no box may change: whatever the rows hold, nothing is sent.
    void nothingToSend_data() {
        QTest::addColumn<QString>("pressed");
        // True stands for Set, false for Clear.
        QTest::addColumn<bool>("grant");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<bool>("noObject");
        QTest::addColumn<bool>("noPrivilege");

        // Rows 0, 1: tables; rows 2, 3: procedures.
        QTest::newRow("nothing selected, nothing pressed")
            << "" << true << QList<int>{} << true << true;
        QTest::newRow("nothing selected, all pressed")
            << "SUIDRXA" << true << QList<int>{} << true << false;
        QTest::newRow("tables selected, nothing pressed")
            << "" << false << QList<int>{0, 1} << false << true;
        // Both flags are false though nothing is sent: a row is selected and a button is pressed,
        // and the flags don't report that the two fail to match.
        QTest::newRow("X only on tables") << "X" << true << QList<int>{0, 1} << false << false;
        QTest::newRow("S only on procedures") << "S" << true << QList<int>{2, 3} << false << false;
        // Only A is down, since buttons() leaves X up; pressing A through followAll() would bring
        // X down too.
        QTest::newRow("A only on procedures") << "A" << true << QList<int>{2} << false << false;
        QTest::newRow("Clear on unticked boxes")
            << "SUIDRX" << false << QList<int>{0, 1, 2, 3} << false << false;
        // The rows start with every box unticked, so Clear has nothing to take away.
        QTest::newRow("Clear with A, All unticked")
            << "A" << false << QList<int>{0, 1} << false << false;
    }

    void nothingToSend() {
        QFETCH(QString, pressed);
        QFETCH(bool, grant);
        QFETCH(QList<int>, selected);
        QFETCH(bool, noObject);
        QFETCH(bool, noPrivilege);

        // Declared before the rows, which are built on it, so it is destroyed after them.
        RecordingHost host(RecordingHost::Mode::Forbid);
        RowList rows(host);
        // Names are padded with blanks to 31 characters.
        for (int i = 0; i < 4; ++i)
            rows.add(i < 2 ? ObjectKind::TableOrView : ObjectKind::Procedure,
                     QStringLiteral("OBJ%1").arg(i).leftJustified(31));
        for (int i : selected)
            rows.at(i).Select();

        const BulkOutcome outcome = applyBulk(rows, buttons(pressed), grant);
        QCOMPARE(outcome.noObject, noObject);
        QCOMPARE(outcome.noPrivilege, noPrivilege);
        // The outcome must leave no trace: each box is still unticked, and exactly the rows
        // selected beforehand are still selected.
        for (int i = 0; i < rows.count(); ++i) {
            for (int b = 0; b < BoxCount; ++b)
                QVERIFY(!rows.at(i).checked(Box(b)));
            QCOMPARE(rows.at(i).isSelected(), selected.contains(i));
        }
    }
};

// No application object is created, so the tests here must not depend on one.
QTEST_APPLESS_MAIN(TestBulkWarning)
#include "tst_bulkwarning.moc"
