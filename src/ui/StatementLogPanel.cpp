/*
 * Joins the statement log to a list view, a note about file trouble and a row of actions. The log
 * calls the panel's listener on each change; the panel passes the change to the model, keeps the
 * view at its end if it was there, and then checks whether the log counted new file failures.
 * Copying and saving build an SQL script straight from the log's entries. Commit, rollback and the
 * rights script are only signalled to the owner.
 */
#include "ui/StatementLogPanel.h"

#include "core/Error.h"
#include "session/StatementLog.h"
#include "session/StatementLogFile.h"
#include "ui/Guarded.h"
#include "ui/StatementLogModel.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QSaveFile>
#include <QScrollBar>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace kestrel::ui {

namespace {

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Inside a dialog, push buttons are auto-default, and Enter could then press one of these by
    // accident.
    b->setAutoDefault(false);
    return b;
}

} // namespace

StatementLogPanel::StatementLogPanel(session::StatementLog& log, QWidget* parent)
    : QWidget(parent), log_(log) {
    setObjectName(QStringLiteral("paLog"));
    log_.setFile(session::StatementLogFile::defaultPath());
    model_ = new StatementLogModel(log_, this);
    // The listener uses model_, lvStatements and laFile, so nothing in this constructor may add to
    // the log before all three exist. Failures the log counted earlier are not lost: the first
    // change reports them, since fileFailuresTold_ starts at 0.
    log_.setListener([this](int first, int last) { logChanged(first, last); });

    lvStatements = new QTreeView(this);
    lvStatements->setAccessibleName(tr("Журнал операторов"));
    lvStatements->setObjectName(QStringLiteral("lvStatements"));
    lvStatements->setModel(model_);
    lvStatements->setRootIsDecorated(false);
    // Lets the view measure one row instead of all of them, which matters for a long log.
    lvStatements->setUniformRowHeights(true);
    lvStatements->setItemsExpandable(false);
    lvStatements->setAllColumnsShowFocus(true);
    lvStatements->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvStatements->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Together with the unstretched last section, this makes a long statement run on under the
    // horizontal scroll bar instead of being cut with dots.
    lvStatements->setTextElideMode(Qt::ElideNone);
    lvStatements->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QHeaderView* header = lvStatements->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    const QFontMetrics metrics(font());
    // The width is measured in the panel's font, with 12 pixels to spare for the cell's margins.
    header->resizeSection(StatementLogModel::TimeColumn,
                          metrics.horizontalAdvance(QStringLiteral("00:00:00")) + 12);
    int outcomeWidth = 0; // the widest outcome in the interface's language
    for (auto outcome :
         {session::StatementOutcome::Done, session::StatementOutcome::Refused,
          session::StatementOutcome::RolledBack, session::StatementOutcome::Committed})
        outcomeWidth = std::max(outcomeWidth,
                                metrics.horizontalAdvance(StatementLogModel::outcomeText(outcome)));
    header->resizeSection(StatementLogModel::OutcomeColumn, outcomeWidth + 12);
    header->resizeSection(StatementLogModel::StatementColumn, 600);

    buCommit = button(this, "buCommit", tr("Подтвердить"));
    buCommit->setToolTip(tr("Подтвердить выполненные операторы (commit)"));
    buRollback = button(this, "buRollback", tr("Откатить"));
    buRollback->setToolTip(tr("Отменить операторы после последнего подтверждения (rollback)"));
    buCopy = button(this, "buCopy", tr("Копировать"));
    buCopy->setToolTip(tr("Копировать выделенные строки (или все) как сценарий SQL"));
    buSave = button(this, "buSave", tr("Сохранить..."));
    buSave->setToolTip(tr("Сохранить журнал как файл .sql"));
    buRightsScript = button(this, "buRightsScript", tr("Права в SQL..."));
    buRightsScript->setToolTip(
        tr("Сохранить все права базы данных как сценарий SQL, который даёт их копии базы"));

    laFile = new QLabel(this);
    laFile->setObjectName(QStringLiteral("laFile"));
    laFile->setWordWrap(true);
    laFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    laFile->setStyleSheet(QStringLiteral("color: #b00000"));
    laFile->hide();

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    // Three columns of two: commit and roll back take three each, copy, save and the rights'
    // script two each.
    grid->addWidget(lvStatements, 0, 0, 1, 6);
    grid->addWidget(laFile, 1, 0, 1, 6);
    grid->addWidget(buCommit, 2, 0, 1, 3);
    grid->addWidget(buRollback, 2, 3, 1, 3);
    grid->addWidget(buCopy, 3, 0, 1, 2);
    grid->addWidget(buSave, 3, 2, 1, 2);
    grid->addWidget(buRightsScript, 3, 4, 1, 2);
    for (int column = 0; column < 6; ++column)
        grid->setColumnStretch(column, 1);
    // The list takes all the spare height, the note and the buttons keep theirs.
    grid->setRowStretch(0, 1);

    // The default chooser, which setSavePathChooser() can replace. An empty result means cancelled
    // and must stay empty, so the suffix is added only to a real path: "log" becomes "log.sql",
    // while "log.txt" is kept.
    choosePath_ = [this] {
        QString path = QFileDialog::getSaveFileName(this, tr("Сохранить журнал"),
                                                    QStringLiteral("statements.sql"),
                                                    tr("Сценарий SQL (*.sql)"));
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".sql");
        return path;
    };

    // Saving throws Error when it fails, and Qt does not support exceptions leaving a slot, so
    // these two go through guarded(). The handlers below only emit signals.
    connect(buCopy, &QPushButton::clicked, this, guarded([this] { buCopyClick(buCopy); }));
    connect(buSave, &QPushButton::clicked, this, guarded([this] { buSaveClick(buSave); }));
    connect(buRightsScript, &QPushButton::clicked, this, [this] { emit rightsScriptRequested(); });
    connect(buCommit, &QPushButton::clicked, this, [this] { buCommitClick(buCommit); });
    connect(buRollback, &QPushButton::clicked, this, [this] { buRollbackClick(buRollback); });
}

StatementLogPanel::~StatementLogPanel() {
    // The log outlives the panel and its listener captures this, so without the reset the next
    // change would call into a destroyed object.
    log_.setListener({});
}

void StatementLogPanel::logChanged(int first, int last) {
    // Compared after the model's update to tell added rows from a mere change of outcome, which
    // must not scroll the view.
    const int before = model_->rowCount();
    QScrollBar* bar = lvStatements->verticalScrollBar();
    // Read before the model grows, because new rows move the maximum away from the current value.
    // The flag then stays set through a burst of statements, when the bar no longer stands at its
    // end. A user who has scrolled up to read is left in place.
    if (!scrollPending_ && bar->value() == bar->maximum())
        scrollPending_ = true;
    model_->logChanged(first, last);
    // Scrolling lays the view out: once the event loop runs again, not per statement of a
    // bulk action.
    if (scrollPending_ && model_->rowCount() > before && !scrollQueued_) {
        // One timer serves a whole burst: 1000 statements logged before the event loop runs again
        // cause a single scroll. With the panel as its context, the timer's call is dropped if the
        // panel is destroyed first.
        scrollQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            scrollQueued_ = false;
            if (std::exchange(scrollPending_, false))
                lvStatements->scrollToBottom();
        });
    }
    // The log's counter only has to exceed the number already told, so several failures between
    // two changes give one update of the note.
    if (log_.fileFailures() > fileFailuresTold_)
        fileFailed();
}

void StatementLogPanel::fileFailed() {
    const session::StatementLog& log = log_;
    // Must be worked out before the next line overwrites the counter, as it decides whether the
    // warning box appears.
    const bool first = fileFailuresTold_ == 0;
    fileFailuresTold_ = log.fileFailures();
    const QString error = log.fileError();
    // A refused file gets a plain message with the reason; otherwise the note gives the number of
    // unwritten lines and the time of this latest failure.
    if (log.fileRefused())
        laFile->setText(tr("Журнал операторов не записывается в файл: %1").arg(error));
    else
        laFile->setText(tr("Не записано в файл журнала строк: %1 (последний раз в %2: %3)")
                            .arg(log.unwrittenLines())
                            .arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")), error));
    laFile->show();
    if (!first)
        return;
    // Not modal and not waited for (a bulk action runs the event loop between its blocks, and
    // must not stop there until the box is closed); later failures go to the note only.
    auto* box =
        new QMessageBox(QMessageBox::Warning, tr("Предупреждение"),
                        tr("Журнал операторов не записан в файл: %1\n\nДальнейшие сбои записи "
                           "отмечаются под журналом.")
                            .arg(error),
                        QMessageBox::Ok, window());
    // Nothing keeps a pointer to the box, so it has to delete itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

QString StatementLogPanel::selectedScript() const {
    const session::StatementLog& log = log_;
    // Selected rows come in no promised order. Sorting puts them in log order, so that clicking
    // row 7 and then row 3 with Ctrl still writes 3 before 7, as the statements were sent.
    QModelIndexList selected = lvStatements->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return session::statementScript(log.entries());
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QList<session::LoggedStatement> entries;
    entries.reserve(selected.size());
    // A model row is the index of the entry in the log, so the view's selection can address the
    // log directly.
    for (const QModelIndex& index : selected)
        entries << log.at(index.row());
    return session::statementScript(entries);
}

void StatementLogPanel::buCopyClick(QObject*) {
    QGuiApplication::clipboard()->setText(selectedScript());
}

void StatementLogPanel::buSaveClick(QObject*) {
    const QString path = choosePath_();
    if (!path.isEmpty())
        saveScript(path);
}

void StatementLogPanel::saveScript(const QString& path) {
    // QSaveFile writes to a temporary file and puts it in place of the target only in commit(). If
    // opening, writing or committing fails, the throw leaves an existing file at the path as it
    // was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(session::statementScript(log_.entries()).toUtf8()) < 0 || !file.commit())
        throw Error(tr("Не удалось сохранить файл %1: %2").arg(path, file.errorString()));
}

void StatementLogPanel::buCommitClick(QObject*) {
    // Only a request: with no slot connected to the signal, the click has no effect.
    emit commitRequested();
}

void StatementLogPanel::buRollbackClick(QObject*) {
    emit rollbackRequested();
}

} // namespace kestrel::ui
