// The statement log's table without a database: rows added and changed as the log tells, the
// outcome words, the statement shown with its blank padding collapsed and the date in the tip.
#include "session/StatementLog.h"
#include "ui/StatementLogModel.h"

#include <QSignalSpy>
#include <QTest>

using namespace kestrel;
using ui::StatementLogModel;

// Feeds a statement log by hand and checks what the table model on top of it announces and shows.
// The log's listener is the link between the two: events go in first, the model's signals are
// counted, then the cells are read back as text.
class TestStatementLogModel : public QObject {
    Q_OBJECT

private slots:
    void followsTheLog() {
        session::StatementLog log;
        StatementLogModel model(log);
        log.setListener([&](int first, int last) { model.logChanged(first, last); });
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        const QString padded = QStringLiteral("grant Select on CUSTOMER          to ANNA");
        // Blanks inside double quotes belong to the name, and the doubled quote does not end it,
        // so this text must come back unchanged while the run of blanks in the unquoted one
        // shrinks to one.
        const QString quoted = QStringLiteral("grant Select on \"A  \"\"B  \" to \"ANNA\"");
        log.statementDone(padded);
        // The line break in the server's message is shown as "; ", which keeps the row on one
        // line.
        log.statementRefused(quoted, QStringLiteral("unsuccessful metadata update\r\nmore"));
        log.statementDone(QStringLiteral("grant Insert on A to ANNA"));
        QCOMPARE(inserted.size(), 3);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(model.rowCount(), 3);
        log.committed();
        QCOMPARE(inserted.size(), 3);
        QCOMPARE(changed.size(), 1);
        // One signal spans rows 0 to 2, though the refused row 1 between them keeps its outcome.
        QCOMPARE(changed[0][0].toModelIndex().row(), 0);
        QCOMPARE(changed[0][1].toModelIndex().row(), 2);

        const auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
            return model.index(row, column).data(role).toString();
        };
        QCOMPARE(cell(0, StatementLogModel::OutcomeColumn), QStringLiteral("подтверждён"));
        QCOMPARE(cell(1, StatementLogModel::OutcomeColumn), QStringLiteral("отклонён"));
        QCOMPARE(cell(0, StatementLogModel::StatementColumn),
                 QStringLiteral("grant Select on CUSTOMER to ANNA"));
        QCOMPARE(cell(1, StatementLogModel::StatementColumn),
                 quoted + QStringLiteral(" — unsuccessful metadata update; more"));
        QCOMPARE(cell(0, StatementLogModel::TimeColumn),
                 log.at(0).time.toString(QStringLiteral("hh:mm:ss")));
        // Only the end is compared, as what precedes it varies with the time of the run.
        QVERIFY(cell(0, 0, Qt::ToolTipRole).endsWith("\ngrant Select on CUSTOMER to ANNA"));
        QVERIFY(cell(1, 0, Qt::ToolTipRole)
                    .contains(QStringLiteral("отклонён: unsuccessful metadata update; more")));
    }
};

QTEST_GUILESS_MAIN(TestStatementLogModel)
#include "tst_statementlogmodel.moc"
