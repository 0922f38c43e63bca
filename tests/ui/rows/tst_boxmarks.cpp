// Which marks a box gets from its tick and what the server holds behind it: what the row view
// draws and the accessibility layer tells.
#include "ui/rows/BoxMarks.h"

#include <QTest>
#include <optional>

using kestrel::editor::BoxDetail;
using kestrel::ui::BoxMarks;
using Square = BoxMarks::Square;

Q_DECLARE_METATYPE(std::optional<BoxDetail>)
Q_DECLARE_METATYPE(Square)

class TestBoxMarks : public QObject {
    Q_OBJECT

private slots:
    void marks_data() {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<std::optional<BoxDetail>>("detail");
        QTest::addColumn<Square>("square");
        QTest::addColumn<bool>("face");
        QTest::addColumn<bool>("corner");
        const QStringList sysdba{QStringLiteral("SYSDBA")};
        const QStringList columns{QStringLiteral("PRICE"), QStringLiteral("QTY")};
        const QStringList qty{QStringLiteral("QTY")};
        const QStringList clerk{QStringLiteral("CLERK")};
        const std::optional<BoxDetail> none;
        QTest::newRow("not held") << false << none << Square::Empty << false << false;
        QTest::newRow("held, nothing read behind it")
            << true << none << Square::Ticked << false << false;
        QTest::newRow("held from a grantor")
            << true << std::optional(BoxDetail{sysdba, false, {}, {}, {}}) << Square::Ticked
            << false << false;
        QTest::newRow("held with the grant option")
            << true << std::optional(BoxDetail{sysdba, true, {}, {}, {}}) << Square::Ticked << true
            << true;
        QTest::newRow("some columns")
            << false << std::optional(BoxDetail{{}, false, columns, {}, {}}) << Square::Partial
            << false << false;
        QTest::newRow("some columns, one with the grant option")
            << false << std::optional(BoxDetail{{}, false, columns, qty, {}}) << Square::Partial
            << false << true;
        QTest::newRow("some columns with the grant option, also through a role")
            << false << std::optional(BoxDetail{{}, false, columns, columns, clerk})
            << Square::Partial << false << true;
        QTest::newRow("through a role")
            << false << std::optional(BoxDetail{{}, false, {}, {}, clerk}) << Square::Inherited
            << false << false;
    }
    void marks() {
        QFETCH(bool, checked);
        QFETCH(std::optional<BoxDetail>, detail);
        QFETCH(Square, square);
        QFETCH(bool, face);
        QFETCH(bool, corner);
        const BoxMarks marks = kestrel::ui::boxMarks(checked, detail ? &*detail : nullptr);
        QCOMPARE(marks.square, square);
        QCOMPARE(marks.optionFace, face);
        QCOMPARE(marks.optionCorner, corner);
    }
};

QTEST_APPLESS_MAIN(TestBoxMarks)
#include "tst_boxmarks.moc"
