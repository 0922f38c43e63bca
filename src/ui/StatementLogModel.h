#pragma once

#include "session/StatementLog.h"

#include <QAbstractTableModel>

namespace kestrel::ui {

// The statement log as a table of three columns: the time ("hh:mm:ss"), the outcome in words
// ("выполнен", "отклонён", "откачен", "подтверждён") and the statement, with each run of blanks
// outside a delimited name shown as one (a refused one followed by the server's message,
// session::failureText). Each row's tool tip holds all of it with the date. Cheap for many
// thousands of entries: it reads the log itself and keeps nothing per entry.
class StatementLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { TimeColumn, OutcomeColumn, StatementColumn, ColumnCount };

    // `log` is not owned and must outlive the model.
    explicit StatementLogModel(const session::StatementLog& log, QObject* parent = nullptr);

    // The log's entries first..last were added (at its end) or changed.
    void logChanged(int first, int last);

    // The outcome's words as the list shows them.
    static QString outcomeText(session::StatementOutcome outcome);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const session::StatementLog& log_;
    int shown_ = 0; // the entries the views know of
};

} // namespace kestrel::ui
