#pragma once

#include "settings/RegistryStore.h"
#include "ui/WorkLock.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

namespace kestrel::ui {

class TfoMain;

// The connect dialog "Подключение": the security database path, the working database path,
// the login and the password, with the remembered values and their history. Created once at
// start-up, hidden, and shown modally for every connection. Its OK button asks the main window
// to connect with the dialog's fields (TfoMain::connectDatabase, which empties and then fills
// the main window, and answers once it has ended); the dialog closes when that succeeds, after
// the automatic connection of Timer whatever its outcome, or on cancel (Esc, buCancel, the
// close box). While the attempt is out the dialog is locked by the work rule (WorkLock) and
// takes no cancel.
class TfoConnect : public QDialog {
    Q_OBJECT
public:
    // The dialog of `main` (which must outlive it), owned by the application (no parent
    // unless given); named "foConnect"; every control at its design position, then
    // FormCreate. Timer disabled.
    explicit TfoConnect(TfoMain& main, QWidget* parent = nullptr);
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
    void FormCreate(QObject*);
    // At every showing: loads the three texts (saved or default) and their history lists from
    // RegIni, empties edPassword and gives it the focus. A value of the wrong type reads as its
    // default (the start-up has told of it, settings::connectionSettingsProblem); a failing
    // read of the store goes to the application's default error box, the later steps are then
    // skipped and the dialog opens all the same. Never throws.
    void FormShow(QObject*);
    // Frees RegIni.
    void FormDestroy(QObject*);

    // The connection. An empty edPassword: the error box "Пароль не задан" and nothing else.
    // Otherwise the main window connects with the four fields and the connect time-out of
    // RegIni (settings::connectTimeout), the settings saved into RegIni
    // (TfoMain::connectDatabase), and buOKClick returns at once; when the attempt succeeds the
    // dialog is accepted. A failure, or a failed disconnect of the previous connections (told
    // as connectDatabase says), leaves the dialog's result as it was. Nothing while an attempt
    // is out (connecting()).
    void buOKClick(QObject*);
    // Whether the attempt buOKClick or TimerTimer started is out.
    bool connecting() const { return lock_.has_value(); }

    // Timer's event: stops Timer, puts the stored password (settings::readStoredPassword:
    // kestrel.ini beside the program, then in RegIni's folder) into edPassword and repaints it;
    // when it is not empty, connects as buOKClick does and then accepts the dialog once the
    // attempt has ended, whatever it achieved (unless disconnecting the previous connections
    // failed). A password refused because others can read its file leaves edPassword empty and
    // is told in one warning box.
    void TimerTimer(QObject*);

    // Closes the dialog as cancelled, but not while an attempt is out.
    void reject() override;

    // The folder whose kestrel.ini TimerTimer reads first; the program's folder unless set.
    QString programFolder() const { return programFolder_; }
    void setProgramFolder(const QString& folder) { programFolder_ = folder; }

protected:
    // At a showing of the hidden dialog (not at a restore from minimised, which the window
    // system reports as a spontaneous show event, nor at a show() of the visible dialog, which
    // Qt 6.8 reports as another showing): centres the dialog over the main window (a negative
    // coordinate becomes 0) and runs FormShow.
    void showEvent(QShowEvent* event) override;
    // The end of a showing (not a minimising, a spontaneous hide event).
    void hideEvent(QHideEvent* event) override;

private:
    void createControls();
    // buOKClick; `automatic` (TimerTimer's) accepts the dialog also after a failed attempt.
    void connectWith(bool automatic);

    TfoMain& main_;

    QString programFolder_;
    bool shown_ = false; // from a showing to the next hiding that is not the window system's
    std::optional<WorkLock> lock_; // while the attempt is out
};

} // namespace kestrel::ui
