#pragma once

#include "settings/RegistryStore.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <memory>

namespace kestrel::ui {

// The connect dialog "Подключение": the security database path, the working database path,
// the login and the password, with the remembered values and their history. Created once at
// start-up, hidden, and shown modally for every connection. Its OK button runs the connection
// sequence that empties and then fills the main window foMain; the dialog closes when that
// succeeds, after the automatic connection of Timer whatever its outcome, or on cancel (Esc,
// buCancel, the close box).
//
// Expects foMain to be set whenever buOKClick runs.
class TfoConnect : public QDialog {
    Q_OBJECT
public:
    // Owned by the application (no parent unless given); named "foConnect"; every control at
    // its design position, then FormCreate. Timer disabled.
    explicit TfoConnect(QWidget* parent = nullptr);
    // Runs FormDestroy.
    ~TfoConnect() override;

    QComboBox* cbISC4Path; // editable, unsorted
    QComboBox* cbDBPath;   // editable, unsorted
    QComboBox* cbLogin;    // editable, unsorted
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QPushButton* buOK;     // the default button; does not close the dialog by itself
    QPushButton* buCancel; // Esc, or Enter while it has the focus; rejects the dialog
    QLineEdit* edPassword; // shows "*" for every character
    QLabel* Label4;

    // The automatic connection at start-up: 1000 ms, disabled at creation; only the main
    // window's start-up timer enables it.
    QTimer* Timer;

    // The settings key path, "Software\Quillon\Kestrel"; set by FormCreate.
    QString RegPath;
    // The settings store: created by FormCreate (the per-user store), freed by FormDestroy.
    std::unique_ptr<settings::RegistryStore> RegIni;

    // Client area := 2 x left of cbISC4Path + its width by top of buOK + 1.5 x its height
    // (rounded half to even): 364 x 250 with the design sizes; buCancel moves so that the gap
    // right of it equals the gap left of buOK (left 186). Creates RegIni, sets RegPath.
    void FormCreate(QObject* Sender);
    // At every showing: loads the three texts (saved or default) and their history lists from
    // RegIni, empties edPassword and gives it the focus. A failing read goes to the
    // application's default error box; the later steps are then skipped and the dialog opens
    // all the same. Never throws.
    void FormShow(QObject* Sender);
    // Frees RegIni.
    void FormDestroy(QObject* Sender);

    // The connection sequence. An empty edPassword: the error box "Пароль не задан" and
    // nothing else. Otherwise: empties laDBPath, disables the main window's
    // connection-dependent controls (toggle buttons raised), resets cbUser's list to "none",
    // frees the rows, disconnects dbISC4 and dbMain (committing the previous work), then under
    // a busy message (each attach waiting at most settings::connectTimeout of RegIni for the
    // server): reads the user names from the security database, chooses entry 0 of
    // cbUser, connects to the working database and starts trMain, creates one row per table,
    // view and procedure, aligns the column buttons over the first row, reads the chosen
    // user's privileges, saves the settings, enables the controls and shows the path; then
    // accepts the dialog. cbUser's change signals are blocked while the sequence sets it.
    //
    // A failure after the busy message is shown closes it and shows its message in an error
    // box; nothing is undone, the dialog's result is left as it was, and buOKClick returns
    // normally. A failure while disconnecting the previous connections is not caught: its
    // kestrel::Error leaves buOKClick before the busy message is shown.
    void buOKClick(QObject* Sender);

    // Timer's event: stops Timer, puts the stored password (kestrel.ini beside the program)
    // into edPassword and repaints it; when it is not empty, runs buOKClick and then accepts
    // the dialog, whatever buOKClick achieved (unless buOKClick threw, which goes on).
    void TimerTimer(QObject* Sender);

    // The folder whose kestrel.ini TimerTimer reads; the program's folder unless set (tests).
    QString programFolder() const { return programFolder_; }
    void setProgramFolder(const QString& folder) { programFolder_ = folder; }

protected:
    // At a showing (not at a restore from minimised, which the window system reports as a
    // spontaneous show event): centres the dialog over the main window (a negative coordinate
    // becomes 0) and runs FormShow.
    void showEvent(QShowEvent* event) override;

private:
    void createControls();

    QString programFolder_;
};

// The connect dialog; set by start-up, null before and after.
extern TfoConnect* foConnect;

} // namespace kestrel::ui
