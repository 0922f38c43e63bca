#pragma once

#include "editor/BulkAction.h"
#include "editor/ColumnButtons.h"
#include "editor/RowHost.h"
#include "session/BulkRun.h"
#include "session/Session.h"
#include "ui/GranteeCompletionModel.h"
#include "ui/SortedComboBox.h"
#include "ui/WorkLock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrel::settings {
class RegistryStore;
}

namespace kestrel::ui {

class BusyMessage;
class Panel;
class RoleMembershipPanel;
class RowScrollBox;
class ServerWait;
class StatementLogPanel;
class TfoConnect;
class TfoMessage;
class TfoObjectGrantees;

// The main window "Kestrel": the user list, the database path and the column buttons over
// the scroll box SBox of object rows on the left, the Set and Clear buttons under it, and
// the button column Connect, About, Exit on the right. It shows the database session it is
// given (the database components and the object rows): it is the rows' view and the view of
// the connection sequence, which it runs for the connect dialog (connectDatabase).
//
// Geometry: client area 622 x 373 at design (outer 630 x 400 with the designed frame of
// 4 px at the sides and the bottom and 23 px at the top); the width is fixed, the height at
// least 273 (outer 300) and unlimited above. Every control carries its name as objectName.
class TfoMain : public QWidget, public editor::RowView {
    Q_OBJECT
public:
    static constexpr int DesignClientWidth = 622;
    static constexpr int DesignClientHeight = 373;
    static constexpr int FrameWidth = 8;   // designed frame: left + right
    static constexpr int FrameHeight = 27; // designed frame: title bar + top + bottom
    static constexpr int MinimumHeight = 300 - FrameHeight;
    // The filter line under the column buttons, which Panel3 is higher by.
    static constexpr int FilterLineHeight = 24;

    // Creates the window of `session` (which must outlive it) hidden, owned by the application,
    // with every control at its design position (the connection-dependent ones disabled),
    // centred on the primary screen, then runs FormCreate; an exception from FormCreate goes to
    // the application's default handler and the creation goes on.
    explicit TfoMain(session::Session& session);
    ~TfoMain() override;

    // The database components and the object rows, in creation order; SBox shows the rows.
    // After adding rows or clearing the list, call SBox->rowsChanged(); after changing which
    // rows are shown (RowList::setFilter, refilter), SBox->shownChanged().
    session::Session& session() { return session_; }
    const session::Session& session() const { return session_; }

    // The connect dialog that buConnectClick shows and whose login cbUserChange compares with
    // (not owned; none until set).
    void setConnectDialog(TfoConnect* dialog) { connectDialog_ = dialog; }
    TfoConnect* connectDialog() const { return connectDialog_; }

    Panel* Panel1;
    Panel* Panel3;
    QLabel* Label1;
    SortedComboBox* cbUser; // sorted without regard to case
    QLabel* Label2;
    QLabel* laDBPath;
    // Over the rows while the working connection is known lost (connectionLostText()); the rows
    // are disabled meanwhile, until a connection reads them again.
    QLabel* laConnectionLost;
    static QString connectionLostText();
    QToolButton* buTables;
    QToolButton* sbS;
    QToolButton* sbU;
    QToolButton* sbI;
    QToolButton* sbD;
    QToolButton* sbR;
    QToolButton* sbX;
    QToolButton* sbA;
    QLineEdit* edFilter; // the name filter over the rows (Ctrl+F; Escape clears it)
    QCheckBox* cbGrantedOnly; // "только с правами": only rows where the grantee holds a box
    RowScrollBox* SBox;
    Panel* Panel2;
    QPushButton* buSet;
    QPushButton* buClear;
    QPushButton* buCopyRights; // "Как у...": the rights of another grantee (buCopyRightsClick)
    Panel* paButtons;
    QPushButton* buConnect;
    QPushButton* buInfo;
    RoleMembershipPanel* paRoles; // the chosen user's role memberships, under buInfo
    StatementLogPanel* paLog;     // the statement log, between buInfo and buExit
    QPushButton* buExit;
    QTimer* Timer; // 300 ms, single shot, disabled at creation

    // Shown in the middle of paButtons, under buInfo, while Set or Clear sends more than
    // BulkProgressMinimum statements: the statements sent of all ("%v / %m") and the button
    // that cancels the action (buCancelClick). Hidden otherwise; not among components().
    static constexpr int BulkProgressMinimum = 300;
    QProgressBar* pbBulk;
    QPushButton* buCancel;

    // The components the window owns, in creation order. The connection-dependent controls
    // are those with tagOf(c) > 0: Tag 1 (enabled and disabled only) and Tag 2 (cbUser alone,
    // whose font colour also returns to the window-text colour).
    const QList<QWidget*>& components() const { return components_; }
    // The Tag of a control: its integer property "Tag", 0 when it has none.
    static int tagOf(const QObject* component);

    // The creation handler: centres the button column and puts buExit 1.5 button heights
    // (rounded half to even) above the bottom of paButtons, with buInfo and buConnect at its
    // left, and paRoles in the upper part of the space between buInfo and buExit; shows "Отключить
    // Connected dbMain" (then "... dbISC4") in an error box when that connection is open; starts
    // Timer.
    void FormCreate(QObject*);
    // Timer's event: stops Timer, enables the connect dialog's Timer and calls
    // buConnectClick(this).
    void TimerTimer(QObject*);
    // Shows the connect dialog modally; the result is ignored. Then paRoles shows no roles when
    // the attempt left no connection (else what the new connection's first reading read, or
    // what it showed for the connection kept).
    void buConnectClick(QObject*);
    // Opens a new About window, modal over the application, and frees it once it has closed;
    // while Set or Clear runs, without holding it (the call returns at once, the action goes
    // on with About open).
    void buInfoClick(QObject*);
    // Closes the window, which ends the program; while work is out, once it has ended (a Set
    // or Clear cancelled for it; closeEvent).
    void buExitClick(QObject*);

    // Loads the privileges of `UserName` (unchanged) into every row under a busy-message
    // window "Чтение прав доступа..." of its own, sending no statement, as an operation of the
    // client thread (Session::readPrivilegesThen): the window goes on answering, locked by the
    // work rule but for cbUser, whose text may still change meanwhile; a reading asked for
    // while one is out waits for it, and only the last of them is made. Expects the session's
    // dbMain connected and trMain active. The message window is closed also when the reading
    // fails; the Error goes to the application's catch point. Remembers `UserName` as the name
    // the rows show (none after a failure), which cbUserChange's choices are compared with.
    // paRoles then shows the memberships of `UserName` (nothing while the rows are read or
    // after a failure).
    //
    // The grantee is of `kind` when given (an entry chosen from cbUser's list or its
    // completion), else the one the text names (Session::granteeOf).
    void ReadPrivileges(const QString& UserName,
                        std::optional<editor::GranteeKind> kind = std::nullopt);

    // The data role of cbUser's entries and of its completion's that holds the grantee's kind
    // (int(editor::GranteeKind)); the completion's entries hold their name in GranteeNameRole.
    static constexpr int GranteeKindRole = Qt::UserRole + 1;
    static constexpr int GranteeNameRole = Qt::UserRole + 2;
    static_assert(GranteeKindRole == GranteeCompletionModel::KindRole &&
                  GranteeNameRole == GranteeCompletionModel::NameRole);
    // The completion of cbUser's text over every grantee of the database: those of its list
    // and every routine, trigger and view (Session::codeGrantees), each shown with its kind,
    // matched anywhere in the name without regard to case. The routines, triggers and views are
    // read by an operation of the client thread once a connection is made (the window does not
    // wait for it); until they come, the list's grantees are offered, and the entries (an open
    // popup too) take them when they come. Choosing one reads that grantee of that kind.
    QCompleter* granteeCompleter() const { return granteeCompleter_; }

    // How a connection attempt (connectDatabase) ended: connected; failed, its message shown in
    // the error box (or the question about the previous work's lost statements answered No); or
    // stopped before it began, the previous connections' disconnect having failed (its failure
    // shown in the default error box).
    enum class ConnectOutcome { Connected, Failed, NotStarted };
    // The connection sequence the connect dialog asks for (TfoConnect::buOKClick, once it has
    // checked its fields), as operations of the client thread that the window does not wait
    // for: empties laDBPath, disables the connection-dependent controls (toggle buttons raised),
    // resets cbUser's list to "none", then the session frees the rows and disconnects dbISC4
    // and dbMain (committing the previous work: Session::disconnectThen); then under a busy
    // message whose text follows the steps the session connects (Session::connectThen with
    // `parameters`; the rows made); the grantees read go into cbUser, entry 0 chosen, the
    // column buttons are aligned over the first row; under "Чтение прав доступа..." the chosen
    // user's privileges are read and the settings saved into `store`
    // (Session::finishConnectionThen); the controls are enabled, the working path shown and the
    // completion's reading started (readCompletion); then names of the security database that
    // could be no grantee are told in a warning box, and `done` gets Connected. cbUser's change
    // signals are blocked while the sequence sets it. Until `done` is called the window is
    // busy(), locked by the work rule (WorkLock) while an operation is out, and the server's
    // wait window (setServerWait) offers Отмена, which abandons an attach that waits at once and
    // cancels a reading (Session::cancelConnection), dropped 3 s later.
    //
    // A failure after the busy message is shown leaves no connection (no rows, both databases
    // detached), closes the busy message, shows the failure's message in an error box, and
    // `done` gets Failed. A failure while disconnecting the previous connections is shown in the
    // default error box and `done` gets NotStarted; but when it is a refused commit that lost
    // statements, offerToResendThen asks about them instead: Yes sends them again and the
    // attempt goes on (also when they are refused again, which is told), No ends it (Failed).
    // While an attempt or other work is out, nothing but `done` told NotStarted. `store` must
    // outlive the attempt; `done` is dropped when the window is gone first.
    void connectDatabase(const session::ConnectionParameters& parameters,
                         settings::RegistryStore& store, std::function<void(ConnectOutcome)> done);

    // The user list's change event. It runs for every edit of cbUser's text by the user (one
    // call per keystroke) and for every entry the user chooses (mouse, arrow keys, wheel) that
    // puts another name into the text than the rows were last read for; never when code sets
    // the text or the entry. When the text is the login of the connect dialog's cbLogin (a to z
    // compared without case, SYSDBA excepted), warns first and waits; then ReadPrivileges(text
    // unchanged). Reading failures go on as ReadPrivileges throws them.
    void cbUserChange(QObject*);

    // A press of any mouse button on the name of row `Index` (0 <= Index < rows.count()) with
    // the modifier keys `Shift`: Shift (Ctrl or not) selects a range, Ctrl alone toggles the
    // row, neither selects the row alone. The rows whose selection changes are repainted.
    void SelectObject(int Index, Qt::KeyboardModifiers Shift);
    // buTables has just been pressed or raised: every shown row is selected (but the DDL
    // privileges' rows, editor::selectAll) or unselected with it.
    void buTablesClick(QObject*);
    // sbA has just been pressed or raised: sbS, sbU, sbI, sbD, sbR and sbX take its state.
    void sbAClick(QObject*);
    // Set (Sender buSet: grant) or Clear (any other Sender: revoke) the privileges of the
    // pressed column buttons on the selected rows; each box that changes sends its statement.
    // With nothing selected or nothing pressed, shows the warning explaining the two buttons
    // and waits. A failing statement ends the action at once: its kestrel::Error goes on (to
    // the application's catch point) once the action has ended, and no warning is shown.
    //
    // The statements go in batches as one operation of the client thread (session::BulkRun), so
    // the window repaints, scrolls and opens About meanwhile, and the server's wait window
    // (setServerWait) offers Отмена when a batch goes unanswered; the busy cursor is on for the
    // action. Until it ends (then the rows are read again once), the window is locked by one
    // rule (WorkLock): every enabled button, list, line edit and combo box of it is disabled but
    // those marked AnswersDuringWork (About, Exit, buCancel, the log's list), and the rows take
    // no click or key that changes them; closing the window (Exit among the ways) cancels the
    // action and closes once it has ended. A second call while an action runs does nothing.
    void buSetClick(QObject* Sender);
    // Cancels the running action (BulkRun::cancel: nothing is sent after the batch in flight,
    // which the server is asked to cancel); nothing when none runs.
    void buCancelClick(QObject*);
    // true while Set or Clear is sending.
    bool bulkRunning() const { return bool(bulk_); }
    // true while an operation of the window is out at the server (Set or Clear, the rights'
    // script, the role list's reading and its changes, the rows read again after a membership,
    // "Как у..."'s sending, a box's columns, an object's grantees before their window opens), the
    // window locked by WorkLock.
    bool working() const { return lock_.has_value(); }
    // true while work is out or waits to be started by what came meanwhile (keys typed into
    // cbUser, readings asked for): false once the window has nothing left to do.
    bool busy() const {
        return working() || connecting_ || reading_ || !deferredKeys_.empty() ||
               !nextReadings_.empty() || stepsDue_ > 0;
    }
    // The controls the running action has locked (WorkLock); empty when none runs.
    QList<QWidget*> lockedControls() const;
    // The property (bool) that keeps a control usable while an action runs.
    static constexpr const char* AnswersDuringWork = WorkLock::AnswersDuringWork;
    // The window that offers Отмена while an action waits on the server (not owned; none by
    // default: nothing is offered).
    void setServerWait(ServerWait* wait) { serverWait_ = wait; }

    // The filter's text or "granted only" changed: the rows show what passes the filter
    // (RowList::setFilter) at once.
    void edFilterChange(QObject*);
    // Gives the chosen grantee the direct privileges of another (chosen in the dialog
    // TfoCopyRights from the user list's other names) on the shown rows: the dialog previews the
    // statements (read by operations of the client thread, the dialog locked meanwhile); on
    // "Отправить" they are sent all or none by an operation (Session::sendAllOrNoneThen, the
    // window locked meanwhile), then the rows are read again (ReadPrivileges). A refused
    // statement leaves nothing sent: its Error, naming it, goes on to the application's catch
    // point.
    void buCopyRightsClick(QObject*);

    // The end of the program: disconnects the session's dbMain, then dbISC4, which commits
    // their active transactions. A failure (a refused commit, rolled back by the database
    // layer) is shown in the default error box with the server's text and the other one is
    // still disconnected; when the refused commit lost statements, offerToResend asks instead.
    // When `unattended` is given and true at a failure (an end a signal asked for: nobody may be
    // there to answer), nothing is shown or asked: the failure and the statements it lost go to
    // standard error (session::lostWorkReport, each line of the failure after the program's
    // name, "kestrel: "); so too when it turns true while the box is open (a signal then takes
    // the box's answer for No). Never throws.
    void disconnectDatabases(const std::function<bool()>& unattended = {});

    // After a refused commit that rolled back the statements of the session's
    // lostStatements(): asks whether to send them again (the question names the failure and
    // the statements) and, on Yes, sends them in a new transaction of their own; a failure of
    // that is shown in the error box. Never throws.
    void offerToResend(const std::exception& failure);
    // offerToResend when the session's refused commit lost statements (true); false when it
    // lost none, and nothing is asked.
    bool offerToResendLost(const std::exception& failure);
    // offerToResend with the statements sent again as an operation the window does not wait for
    // (Session::resendThen: locked by the work rule meanwhile, Отмена offered, a failure shown
    // in the error box); then `next` runs from the event loop (not when it has ended meanwhile,
    // as at a signal), told whether the answer was Yes.
    void offerToResendThen(const std::exception& failure, std::function<void(bool)> next);

    // The context menu of box `box` of row `index` (not owned; the caller deletes it):
    // "С правом передачи" (checkable: ticked when the box is held with the grant option; grants
    // it with the option, or takes the option back; on a partly filled box it names the columns
    // held, is ticked when every one of them holds the option, and acts on those columns only),
    // and for Update and References of a table
    // or view "Столбцы..." (the column chooser). SBox opens it on a right click or the menu key.
    QMenu* boxMenu(int index, editor::Box box);
    // The column chooser of a box, shown modally once the columns are read by an operation of
    // the client thread (the window locked meanwhile, working(); nothing while other work runs);
    // OK sends the change (TfrTable::chooseColumns). A failed reading goes to the application's
    // catch point.
    void chooseColumns(int index, editor::Box box);
    // The context menu of the name of row `index` (not owned): "Получатели прав на объект..."
    // (objectGranteesAction). SBox opens it on a right click on the name.
    QMenu* labelMenu(int index);
    // The window of the grantees of the object of row `index` (TfoObjectGrantees), read first
    // with one query by an operation of the client thread (the window locked meanwhile,
    // working()) and shown modally once it has ended; the main row of the object is read again
    // after each change there. Also Enter on a box of the row. Nothing while other work runs,
    // for a DDL privilege's row, or without a working connection of ODS 12 or later (then a
    // message says why). A failed reading goes to the application's catch point.
    void openObjectGrantees(int index);
    // The hint of the name of row `index`: the whole name, the kind, and how to see the object's
    // grantees.
    QString labelHint(int index) const;

    // The log panel's "Права в SQL...": asks for a file (the chooser; by default a save
    // dialog for *.sql, ".sql" added to a name without a suffix; empty: cancelled) and saves
    // the rights of the whole working database into it (saveRightsScript).
    void buRightsScriptClick(QObject*);
    // Writes the rights of the whole working database, as the working transaction sees them
    // (this session's statements not yet committed among them; nothing is committed), as the
    // script that gives a copy of the database without them the same ones (as `kestrel
    // --extract` writes it), atomically to `path`. The reading is an operation of the client
    // thread (the window locked meanwhile, working()); a database that cannot be read or a file
    // that cannot be written is told by the application's catch point once it has ended.
    // Nothing while other work runs.
    void saveRightsScript(const QString& path);
    void setRightsPathChooser(std::function<QString()> chooser) {
        rightsPath_ = std::move(chooser);
    }
    // The file chooser of the stopped database's window (TfoServerStopped) for saving the
    // statements it lost; a dialog unless set.
    void setLostScriptPathChooser(std::function<QString()> chooser) {
        lostScriptPath_ = std::move(chooser);
    }

    // RowView: the hourglass cursor; SBox repaints a changed row.
    void setBusyCursor(bool busy) override;
    void rowChanged(int index) override;
    // A box's change out at the server: the window locked as for any operation (beginWork)
    // until it is answered, its controls disabled only once it has waited ChangeLockMilliseconds
    // (a change answered at once does not flash the window grey).
    void changeSent() override;
    void changeAnswered() override;
    bool changeOut_ = false; // changeSent began the work
    static constexpr int ChangeLockMilliseconds = 250;
    int stepsDue_ = 0; // the next steps of work, due from the event loop

protected:
    // While work is out (working()): notes the close, cancels a Set or Clear, and closes the
    // window once the work has ended.
    void closeEvent(QCloseEvent* event) override;
    // While an action runs: keeps presses and box keys from the rows (scrolling still works).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the rows disabled under laConnectionLost while `lost` and the session's connection
    // is lost; otherwise enabled, without the note. Lost, the object's grantees' window, when
    // open, is told so too (TfoObjectGrantees::showConnectionLost).
    void showConnectionLost(bool lost);
    // The connection-dependent controls (tagOf > 0) enabled or disabled (and the toggle buttons
    // raised); cbUser's font back to the window-text colour either way.
    void enableConnectionControls(bool enabled);
    // The end of a Set or Clear: the rows read again (Session::rereadAllThen) when it sent
    // something or failed, then bulkEnded.
    void bulkFinished();
    // The window unlocked, a close asked for meanwhile carried out, then `failure` thrown.
    void bulkEnded(std::exception_ptr failure);
    // ReadPrivileges made at once: with no connection, to fail. Throws Error.
    void readPrivilegesNow(const QString& UserName, std::optional<editor::GranteeKind> kind);
    bool reading_ = false; // ReadPrivileges' reading is out
    // The readings asked for while one was out, in order, and the keys typed into cbUser
    // meanwhile (with their target), handled once it has ended.
    std::deque<std::pair<QString, std::optional<editor::GranteeKind>>> nextReadings_;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> deferredKeys_;
    std::unique_ptr<TfoMessage> readingMessage_; // while reading_
    // An operation goes out: the window locked (WorkLock; cbUser left as it is with
    // `keepGranteeList`), the busy cursor on, and the server's wait window (setServerWait)
    // watching it, its Отмена calling `cancel` (by default: the working connection's call
    // cancelled); endWork() undoes all of it (nothing when no work was begun).
    // `abort` (by default: the working connection dropped) follows an Отмена unanswered. With
    // `disableAfterMilliseconds`, the controls are disabled only after that long (WorkLock).
    void beginWork(bool keepGranteeList = false, std::function<void()> cancel = {},
                   std::function<void()> abort = {}, int disableAfterMilliseconds = 0);
    // beginWork for a connection attempt or a resend: Отмена cancels the attempt
    // (Session::cancelConnection: an attach waiting abandoned), then drops it.
    void beginConnectionWork();
    void endWork();
    // The window locked while it lives (WorkLock), and the rows taking no click or key that
    // changes them.
    class RowsLock {
    public:
        RowsLock(TfoMain& window, bool keepGranteeList, int disableAfterMilliseconds);
        ~RowsLock();
        RowsLock(const RowsLock&) = delete;
        RowsLock& operator=(const RowsLock&) = delete;

        WorkLock controls;

    private:
        TfoMain& window_;
    };
    // The log panel's commit: Session::commitWorkThen, the window locked meanwhile; a refused
    // one rolled its statements back: offerToResendThen, else the failure is shown; then a new
    // transaction starts (an operation too) and the rows are read again for the session's
    // grantee.
    void commitWork();
    // The log panel's roll back: Session::rollbackWorkThen, the window locked meanwhile, then
    // the rows are read again for the session's grantee, so that they show the server's state.
    void rollbackWork();

    // The connection sequence's parts (connectDatabase): the connection made once the previous
    // one is disconnected; one grantee read added to cbUser; cbUser's entry 0 chosen, its text
    // returned; the width the rows are made with; the column buttons aligned over the first row;
    // and the end of a failed attempt (the session has left no connection).
    void connectNow(const session::ConnectionParameters& parameters, settings::RegistryStore& store,
                    std::function<void(ConnectOutcome)> done);
    void addGrantee(const editor::Grantee& grantee);
    QString chooseFirstUser();
    int rowWidth() const;
    void alignColumnButtons();
    void connectionFailed(const std::exception_ptr& failure,
                          const std::function<void(ConnectOutcome)>& done);
    // Adds "Получатели прав на объект..." (miObjectGrantees) for row `index` to `menu`,
    // enabled when openObjectGrantees would open the window.
    void addObjectGranteesItem(QMenu* menu, int index);
    template <class T> T* own(T* component, const char* name, int tag);
    void createControls();
    void connectEditor();
    editor::ColumnButtons columnButtons() const;

    session::Session& session_;
    TfoConnect* connectDialog_ = nullptr;
    std::function<QString()>
        rightsPath_; // the file chooser of buRightsScriptClick; a dialog unless set
    std::function<QString()> lostScriptPath_; // TfoServerStopped's; a dialog unless set
    // Shows, once per stop, what the server's stop of the database after `failure` (of kind
    // ServerStopped) means and the statements it lost (which the session then forgets: they are
    // never offered to be sent again). Returns true when `failure` is of that kind.
    bool showServerStopped(const std::exception& failure);
    QPointer<QDialog> serverStopped_; // while shown

    // The connection sequence's busy message while it runs.
    std::unique_ptr<BusyMessage> busy_;
    bool connecting_ = false; // from connectDatabase until its `done`
    // True from the start of a connection without a security database until the first
    // grantee is read: the list's placeholder "none" then leaves it.
    bool placeholderLeft_ = false;
    bool userEdited_ = false; // the user has just edited cbUser's text
    QCompleter* granteeCompleter_ = nullptr;
    GranteeCompletionModel* completionModel_ = nullptr;
    // granteeCompleter_'s entries are those of this connection (its routines, triggers and
    // views among them once read).
    bool completionMade_ = false;
    // Fills granteeCompleter_'s entries when they are not yet this connection's.
    void makeCompletion();
    // Starts the reading of the routines, triggers and views for the completion
    // (Session::readCodeGranteesThen), unless the connection is lost; completionRead follows its
    // answer.
    void readCompletion();
    // The entries made again with what was read; the popup shows them when it is open or the
    // user is typing into cbUser.
    void completionRead();
    // The kind of cbUser's current entry when its text is the entry's, else none.
    std::optional<editor::GranteeKind> chosenKind() const;
    QPointer<TfoObjectGrantees> objectGrantees_; // while openObjectGrantees shows it
    std::unique_ptr<session::BulkRun> bulk_;     // while Set or Clear runs
    std::optional<RowsLock> lock_;               // while bulk_ runs
    bool closeRequested_ = false;                // the window was closed while the action ran
    bool cancelAsked_ = false; // the wait window's Отмена cancelled the work
    ServerWait* serverWait_ = nullptr;

    QList<QWidget*> components_;
};

} // namespace kestrel::ui
