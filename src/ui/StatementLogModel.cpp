/*
 * Presents the statement log as a read-only table, fetching each cell from the log when a view
 * asks for it. The number of rows the views have been told of is kept apart from the log's own
 * count, and logChanged() brings the two together with the notifications Qt requires. Until it is
 * called, entries added to the log stay invisible, because rowCount() and data() go by the told
 * number.
 */
#include "ui/StatementLogModel.h"

#include <QBrush>
#include <QColor>

namespace kestrel::ui {

using session::StatementOutcome;

namespace {

// The statement as the list shows it: a run of blanks outside a delimited name as one blank
// (dialect-1 statements name objects blank-padded to their full width).
QString shownStatement(const QString& sql) {
    QString shown;
    shown.reserve(sql.size());
    bool quoted = false;
    for (QChar c : sql) {
        // A doubled quote inside a name flips the flag twice and so leaves it as it was.
        if (c == u'"')
            quoted = !quoted;
        // Only spaces are merged, tabs and line breaks stay. For example, "A  B"   C keeps both
        // blanks inside the quotes and one of the three after them.
        if (!quoted && c == u' ' && shown.endsWith(u' '))
            continue;
        shown += c;
    }
    return shown;
}

} // namespace

StatementLogModel::StatementLogModel(const session::StatementLog& log, QObject* parent)
    : QAbstractTableModel(parent), log_(log), shown_(log.count()) {}

void StatementLogModel::logChanged(int first, int last) {
    // Taken before the insertion, to tell new rows from changed ones. With 10 rows known and 12 in
    // the log, logChanged(9, 11) inserts rows 10 to 11 and then reports only row 9 as changed.
    const int known = shown_;
    if (log_.count() > known) {
        beginInsertRows({}, known, log_.count() - 1);
        // Must change between beginInsertRows() and endInsertRows(), or the views would see a row
        // count that does not match the announcement.
        shown_ = log_.count();
        endInsertRows();
    }
    const int lastKnown = std::min(last, known - 1);
    if (first <= lastKnown)
        emit dataChanged(index(first, 0), index(lastKnown, ColumnCount - 1));
}

QString StatementLogModel::outcomeText(StatementOutcome outcome) {
    switch (outcome) {
    case StatementOutcome::Done:
        return tr("выполнен");
    case StatementOutcome::Refused:
        return tr("отклонён");
    case StatementOutcome::RolledBack:
        return tr("откачен");
    case StatementOutcome::Committed:
        return tr("подтверждён");
    }
    return {};
}

int StatementLogModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : shown_;
}

int StatementLogModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant StatementLogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= shown_)
        return {};
    const session::LoggedStatement& entry = log_.at(index.row());
    const bool refused = entry.outcome == StatementOutcome::Refused;
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case TimeColumn:
            return entry.time.toString(QStringLiteral("hh:mm:ss"));
        case OutcomeColumn:
            return outcomeText(entry.outcome);
        default:
            return refused ? shownStatement(entry.statement) + QStringLiteral(" — ") + entry.message
                           : shownStatement(entry.statement);
        }
    case Qt::ToolTipRole:
        return entry.time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) + u' ' +
               outcomeText(entry.outcome) +
               (refused ? QStringLiteral(": ") + entry.message : QString()) + u'\n' +
               shownStatement(entry.statement);
    case Qt::ForegroundRole:
        switch (entry.outcome) {
        case StatementOutcome::Refused:
            return QBrush(QColor(0xB0, 0x00, 0x00));
        case StatementOutcome::RolledBack:
            return QBrush(QColor(0x80, 0x80, 0x80));
        case StatementOutcome::Committed:
            return QBrush(QColor(0x00, 0x60, 0x00));
        case StatementOutcome::Done:
            break;
        }
        // A statement that is merely done gets no brush, so the view draws it in its normal text
        // colour.
        return {};
    default:
        return {};
    }
}

QVariant StatementLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case TimeColumn:
        return tr("Время");
    case OutcomeColumn:
        return tr("Итог");
    default:
        return tr("Оператор");
    }
}

} // namespace kestrel::ui
