// Which marks a box gets from its tick and what the server holds behind it: what the row view
// draws and the accessibility layer tells.
#include "ui/rows/BoxMarks.h"

#include <QTest>
#include <optional>

using kestrel::editor::BoxDetail;
using kestrel::ui::BoxMarks;
using Square = BoxMarks::Square;

// addColumn and QFETCH pass table cells through Qt's metatype system, which this registers the
// type with; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<BoxDetail>)
Q_DECLARE_METATYPE(Square)

namespace {

// A detail of `grantors` (the grant option with `option`), `columns` (`optionColumns` of them
// with the option), and rights through `roles` (in effect only at a connection naming them) or
// PUBLIC.
std::optional<BoxDetail> held(const QStringList& grantors, bool option, const QStringList& columns,
                              const QStringList& optionColumns, const QStringList& roles) {
    BoxDetail detail;
    detail.grantors = grantors;
    detail.grantOption = option;
    detail.columns = columns;
    detail.optionColumns = optionColumns;
    // One source per name, and only the name PUBLIC sets the third field: {"CLERK", "PUBLIC"}
    // gives two sources, with false and then true there.
    for (const QString& role : roles)
        detail.sources.push_back({role, {}, role == QLatin1String("PUBLIC"), role});
    // The result holds a detail even when every list is empty, so a row with nothing read behind
    // it must pass an empty optional instead.
    return detail;
}

} // namespace

class TestBoxMarks : public QObject {
    Q_OBJECT

private slots:
    // QTest pairs this table with marks() by the _data suffix and runs marks() once per row. Cells
    // are streamed in column order, and each must have exactly its column's type.
    void marks_data() {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<std::optional<BoxDetail>>("detail");
        QTest::addColumn<Square>("square");
        QTest::addColumn<bool>("face");
        QTest::addColumn<bool>("corner");
        QTest::addColumn<bool>("onConnection");
        const QStringList sysdba{QStringLiteral("SYSDBA")};
        const QStringList columns{QStringLiteral("PRICE"), QStringLiteral("QTY")};
        const QStringList qty{QStringLiteral("QTY")};
        const QStringList clerk{QStringLiteral("CLERK")};
        const std::optional<BoxDetail> none;
        QTest::newRow("not held") << false << none << Square::Empty << false << false << false;
        QTest::newRow("held, nothing read behind it")
            << true << none << Square::Ticked << false << false << false;
        QTest::newRow("held from a grantor")
            << true << held(sysdba, false, {}, {}, {}) << Square::Ticked << false << false << false;
        QTest::newRow("held with the grant option")
            << true << held(sysdba, true, {}, {}, {}) << Square::Ticked << true << true << false;
        QTest::newRow("some columns") << false << held({}, false, columns, {}, {})
                                      << Square::Partial << false << false << false;
        // QTY is one of two columns with the option: enough for the corner, while the face stays
        // plain.
        QTest::newRow("some columns, one with the grant option")
            << false << held({}, false, columns, qty, {}) << Square::Partial << false << true
            << false;
        // Columns outrank the role: the square is Partial, not Inherited, and onConnection stays
        // false although CLERK is the only source.
        QTest::newRow("some columns with the grant option, also through a role")
            << false << held({}, false, columns, columns, clerk) << Square::Partial << false << true
            << false;
        QTest::newRow("through a role a connection names")
            << false << held({}, false, {}, {}, clerk) << Square::Inherited << false << false
            << true;
        // PUBLIC beside CLERK turns onConnection off, where CLERK alone in the row above turns it
        // on.
        QTest::newRow("through PUBLIC and a role")
            << false << held({}, false, {}, {}, {"CLERK", "PUBLIC"}) << Square::Inherited << false
            << false << false;
    }
    void marks() {
        QFETCH(bool, checked);
        QFETCH(std::optional<BoxDetail>, detail);
        QFETCH(Square, square);
        QFETCH(bool, face);
        QFETCH(bool, corner);
        QFETCH(bool, onConnection);
        // An empty optional becomes a null pointer; otherwise the pointer is to the local copy,
        // which outlives the call.
        const BoxMarks marks = kestrel::ui::boxMarks(checked, detail ? &*detail : nullptr);
        // A failed QCOMPARE returns from the function, so the later marks of that row go
        // unchecked, but the next rows still run.
        QCOMPARE(marks.square, square);
        QCOMPARE(marks.optionFace, face);
        QCOMPARE(marks.optionCorner, corner);
        QCOMPARE(marks.onConnection, onConnection);
    }
};

// No application object is created: the marks are computed from plain values, without widgets or
// an event loop.
QTEST_APPLESS_MAIN(TestBoxMarks)
#include "tst_boxmarks.moc"
