#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QTreeView>
#include <QWidget>
#include <functional>

namespace kestrel::session {
class StatementLog;
}

namespace kestrel::ui {

class StatementLogModel;

// A session's statement log, in the main window's right-hand panel: every statement
// sent in this program run with its time and outcome (lvStatements), "Копировать" (buCopy: the
// selected lines, or all of them when none is selected, as an SQL script to the clipboard),
// "Сохранить..." (buSave: the whole log as an SQL script in a .sql file), "Подтвердить"
// (buCommit: commit now) and "Откатить" (buRollback: roll back now). The log also goes to the
// per-user file session::StatementLogFile::defaultPath(); the first time lines could not be
// written to it (or it was refused) a warning box over the main window says why, without
// holding anything (it is not modal: a bulk action goes on while it is open), and laFile, under
// the list, tells that and every later time with the number of lines left out. Commit and roll back
// are the owner's: the panel asks for them (commitRequested, rollbackRequested); the main window
// enables buCommit and buRollback while connected.
class StatementLogPanel : public QWidget {
    Q_OBJECT
public:
    // Shows `log` (which must outlive the panel) and sets its file.
    StatementLogPanel(session::StatementLog& log, QWidget* parent);
    ~StatementLogPanel() override;

    QTreeView* lvStatements;
    QPushButton* buCopy;
    QPushButton* buSave;
    QPushButton* buCommit;
    QPushButton* buRollback;
    // "Права в SQL...": asks the owner for the rights of the whole database as a script
    // (rightsScriptRequested); the main window enables it while connected.
    QPushButton* buRightsScript;
    // The note of the lines that could not be written to the file; hidden until the first.
    QLabel* laFile;

    // The script of the selected lines (all when none is selected), session::statementScript.
    QString selectedScript() const;

    // Puts selectedScript() on the clipboard.
    void buCopyClick(QObject*);
    // Asks for a file (the chooser; by default a save dialog for *.sql, empty: cancelled) and
    // saves the script of the whole log into it (saveScript).
    void buSaveClick(QObject*);
    // Writes the script of the whole log to `path` atomically. Throws Error when it cannot.
    void saveScript(const QString& path);
    void setSavePathChooser(std::function<QString()> chooser) { choosePath_ = std::move(chooser); }

    // Asks for a commit of the work so far (commitRequested).
    void buCommitClick(QObject*);
    // Asks for a rollback of the work since the last commit (rollbackRequested).
    void buRollbackClick(QObject*);

signals:
    void commitRequested();
    void rollbackRequested();
    void rightsScriptRequested();

private:
    void logChanged(int first, int last);
    void fileFailed();

    session::StatementLog& log_;
    StatementLogModel* model_;
    std::function<QString()> choosePath_;
    int fileFailuresTold_ = 0;
    bool scrollPending_ = false; // the view was at its end when lines came
    bool scrollQueued_ = false;
};

} // namespace kestrel::ui
