#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QTreeView>
#include <QWidget>
#include <functional>

namespace kestrel::ui {

class StatementLogModel;
class TfoMain;

// The statement log of the main window's session, in the right-hand panel: every statement
// sent in this program run with its time and outcome (lvStatements), "Копировать" (buCopy: the
// selected lines, or all of them when none is selected, as an SQL script to the clipboard),
// "Сохранить..." (buSave: the whole log as an SQL script in a .sql file), "Подтвердить"
// (buCommit: commit now) and "Откатить" (buRollback: roll back now). The log also goes to the
// per-user file session::StatementLogFile::defaultPath(); the first time lines could not be
// written to it (or it was refused) a warning box over the main window says why, without
// holding anything (it is not modal: a bulk action goes on while it is open), and laFile, under
// the list, tells that and every later time with the number of lines left out. The main window
// enables buCommit and buRollback while connected.
class StatementLogPanel : public QWidget {
    Q_OBJECT
public:
    // Shows `main`'s session log and sets its file.
    StatementLogPanel(TfoMain& main, QWidget* parent);

    QTreeView* lvStatements;
    QPushButton* buCopy;
    QPushButton* buSave;
    QPushButton* buCommit;
    QPushButton* buRollback;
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

    // Commits the work so far (Session::commitWork). A refused commit rolled its statements
    // back: the main window offers to send them again (TfoMain::offerToResend), or shows the
    // failure when it lost none; then a new transaction starts and the rows are read again.
    void buCommitClick(QObject*);
    // Rolls back the work since the last commit (Session::rollbackWork) and reads the rows
    // again for the user list's text, so that they show the server's state.
    void buRollbackClick(QObject*);

private:
    void logChanged(int first, int last);
    void fileFailed();
    void readRowsAgain();

    TfoMain& main_;
    StatementLogModel* model_;
    std::function<QString()> choosePath_;
    int fileFailuresTold_ = 0;
    bool scrollPending_ = false; // the view was at its end when lines came
    bool scrollQueued_ = false;
};

} // namespace kestrel::ui
