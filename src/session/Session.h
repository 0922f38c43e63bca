#pragma once

#include <atomic>
#include <optional>
#include <vector>

#include "db/Database.h"
#include "db/Query.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "editor/Grantee.h"
#include "editor/RoleGraph.h"
#include "editor/RoleMembership.h"
#include "editor/RowList.h"
#include "editor/StatementHost.h"
#include "session/ConnectionParameters.h"
#include "session/ConnectionRead.h"
#include "session/Operation.h"
#include "session/StatementLog.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>

namespace kestrel::settings {
class RegistryStore;
}

namespace kestrel::session {

// The program's database session, with no display: the two connections, their transactions,
// the kept queries, the statement component, and the object rows whose boxes send their
// statements through it (row -> host -> sqExec). One connection attempt is disconnect(), then
// connect(); for the window, which does not wait, disconnectThen(), then connectThen() and
// finishConnectionThen().
class Session {
public:
    // The queries' texts, as sent.
    static QStringList usersQueryText();
    static QStringList tablesQueryText();
    static QStringList proceduresQueryText();

    // Both connections start unconnected, with no rows. Creating the first session loads the
    // client library: throws Error when it cannot be loaded.
    Session();
    // Disconnects what is still connected, committing; a failing commit is rolled back and
    // swallowed (call disconnectAll first to hear of it).
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The working transaction (and a resend's) is read committed, so that every reading shows
    // what the server holds now, also what other sessions committed since; a statement waits
    // at most this long for rights another session is changing, then fails with
    // Error::Kind::LockConflict.
    static constexpr int LockTimeoutSeconds = 5;

    // The two connections and their transactions, the kept queries of the user list and the
    // rows, the statement component, the rows' host, the rows and the log (the members of the
    // same names, below): for the window, which must not touch them while an operation is out,
    // and the tests.
    db::Database& dbISC4() { return dbISC4_; }
    const db::Database& dbISC4() const { return dbISC4_; }
    db::Database& dbMain() { return dbMain_; }
    const db::Database& dbMain() const { return dbMain_; }
    db::Transaction& trISC4() { return trISC4_; }
    const db::Transaction& trISC4() const { return trISC4_; }
    db::Transaction& trMain() { return trMain_; }
    const db::Transaction& trMain() const { return trMain_; }
    db::Query& quUsers() { return quUsers_; }
    const db::Query& quUsers() const { return quUsers_; }
    db::Query& quTables() { return quTables_; }
    const db::Query& quTables() const { return quTables_; }
    db::Query& quProcs() { return quProcs_; }
    const db::Query& quProcs() const { return quProcs_; }
    db::Statement& sqExec() { return sqExec_; }
    const db::Statement& sqExec() const { return sqExec_; }
    editor::StatementHost& host() { return host_; }
    const editor::StatementHost& host() const { return host_; }
    editor::RowList& rows() { return rows_; }
    const editor::RowList& rows() const { return rows_; }
    StatementLog& log() { return log_; }
    const StatementLog& log() const { return log_; }

    // The start of a connection attempt: frees every row, then disconnects dbISC4 and dbMain,
    // which commits the previous work. The first failing disconnect ends the call with its
    // Error (a failure of dbISC4 leaves dbMain connected); when the refused commit was the
    // working transaction's, its statements are in lostStatements().
    void disconnect();

    // disconnect() as an operation the window does not wait for: the rows and the grantee are
    // freed at once (a reading of codeGrantees still out is dropped), the detaches (and the
    // commit) run on the client library's thread, the log and lostStatements() change on
    // `receiver`'s thread, where `done` then gets the failure (null for none), unless `receiver`
    // is gone by then. Nothing else may read or send through the session meanwhile.
    void disconnectThen(QObject* receiver, std::function<void(std::exception_ptr)> done);

    // The statements of the working transaction whose commit was last refused (and rolled
    // back), in the order sent; empty when the last commit went through or held nothing.
    const QStringList& lostStatements() const { return lost_; }
    // Sends `statements` again on a connection of their own to the working database of the
    // last connect() (same path and login), in one fresh transaction, and commits it. A
    // statement or the commit that fails rolls all of them back and throws its Error.
    void resend(const QStringList& statements);
    // resend as an operation the window does not wait for: the connection, the statements and
    // the commit run on the client library's thread, the log takes their outcomes on
    // `receiver`'s thread, where `done` then gets the failure (null for none), unless `receiver`
    // is gone by then. cancelConnection() cancels it as it cancels a connection attempt.
    void resendThen(QObject* receiver, const QStringList& statements,
                    std::function<void(std::exception_ptr)> done);

    // Commits the working transaction (dbMain stays connected) and starts a new one; the log's
    // open statements turn committed. A refused commit is rolled back: its statements are in
    // lostStatements() and rolled back in the log, trMain is left inactive (beginWork starts it
    // again) and the Error is thrown. Expects dbMain connected.
    void commitWork();
    // Rolls the working transaction back and starts a new one; the log marks its statements
    // rolled back. The rows still show them: read them again (readPrivileges). A failing
    // rollback leaves trMain inactive and throws its Error.
    void rollbackWork();
    // Starts trMain when it is inactive. Throws Error.
    void beginWork();
    // commitWork and rollbackWork as operations the window does not wait for: the commit (or
    // roll back) and the new transaction's start run on the client library's thread, the log
    // and lostStatements() change on `receiver`'s thread, where `done` then gets the failure
    // (null for none), unless `receiver` is gone by then. Nothing else may read or send through
    // the session meanwhile.
    void commitWorkThen(QObject* receiver, std::function<void(std::exception_ptr)> done);
    void rollbackWorkThen(QObject* receiver, std::function<void(std::exception_ptr)> done);

    // The longest name a grantee can have in a database of ODS `odsMajor`: as many characters
    // as the server's user and privilege columns hold there (31 up to ODS 12, 63 from ODS 13).
    static int maxUserNameLength(int odsMajor);
    // The bound the last connect() applied to the security database's user names: the width of
    // that database's ODS.
    int userNameLimit() const { return userNameLimit_; }

    // The rest of a connection attempt, read as one operation of the client library's thread
    // (its every library call in place there) that the window does not wait for, in this
    // order: attaches dbISC4 with `parameters` (security path, login, password), reads every
    // user name (a name longer than maxUserNameLength of that database's ODS is no grantee and
    // would make every reading fail: it is left out, in skippedUsers), detaches it;
    // `stepStarted` gets "Соединение с рабочей базой..."; attaches dbMain (working path), starts
    // trMain and reads the database's SQL dialect and ODS version (every kept query then reads
    // names as wide as that ODS makes them, editor::nameFieldWidth); reads one object per table
    // and view, then per procedure (from ODS 12 the stand-alone ones only: a packaged procedure
    // is granted through its package), then per stand-alone function, package, sequence and
    // exception (ODS 12 and later), in the queries' order.
    //
    // With no security path, the users come from the working database itself instead (its
    // users, roles and holders of privileges, readGrantees), read once it is attached. Those
    // names are the server's own: a user text equal to one of them stands for it exactly
    // (StatementHost::setServerNames).
    //
    // On `receiver`'s thread (dropped when it is gone): `stepStarted` as each step starts; then
    // the session takes what was read (dialect(), odsMajorVersion(), skippedUsers(), grantees(),
    // the host's dialect, login and server names, the log's connection) and makes one row of
    // `rowWidth` per object, then one per DDL privilege; then `done` gets what was read (for
    // the grantee list). The first failure ends the attempt and leaves no connection: trMain
    // (which holds no statement yet) rolled back and both connections detached on the client
    // thread, no rows; `done` then gets it, with what was read before it (the grantee list
    // when it was whole: ConnectionRead::listRead). Expects no connection and nothing else read or
    // sent through the session meanwhile (disconnectThen first); finishConnectionThen follows.
    void connectThen(QObject* receiver, const ConnectionParameters& parameters, int rowWidth,
                     std::function<void(const QString&)> stepStarted,
                     std::function<void(Outcome<ConnectionRead>&)> done);
    // While a connection attempt (connectThen, resendThen, or the first reading after it) waits
    // on the server: an attach that waits is abandoned at once (its connection closed once its
    // server answers; the attempt fails with Error("Соединение отменено"), Kind::Cancelled); a
    // reading is cancelled in the server (the attempt fails with the server's "operation was
    // cancelled"), or with `drop` its connection is dropped. Nothing when none waits. Returns
    // at once, also when the server does not answer.
    void cancelConnection(bool drop);
    // The end of a connection attempt that connectThen read: the privileges of `firstUser` (of
    // `kind` when given) read into the rows (readPrivilegesThen), then the three texts of the
    // attempt saved into `store` as the last used values and their history; `done` then gets
    // the failure (null for none) on `receiver`'s thread. A failure leaves no connection, as in
    // connectThen: the rows freed, trMain rolled back and dbMain detached on the client
    // library's thread before `done` gets it.
    void finishConnectionThen(QObject* receiver, const QString& firstUser,
                              std::optional<editor::GranteeKind> kind,
                              settings::RegistryStore& store,
                              std::function<void(std::exception_ptr)> done);
    // A connection attempt given up after connectThen (what the window does with what was read
    // failed): the rows freed at once, trMain rolled back and both connections detached on the
    // client library's thread, failures swallowed; then `done` on `receiver`'s thread, unless
    // `receiver` (null: none) is gone by then.
    void abandonConnectionThen(QObject* receiver, std::function<void()> done);
    // The width of a row in the main window (its scroll box less the scroll bar's room).
    static constexpr int WindowRowWidth = 272;
    // The whole connection attempt at once, the calling thread waiting for the server, for
    // tests and benchmarks: what connectThen reads (its library calls handed over one by one),
    // the rows of `rowWidth` made, then what finishConnectionThen does, for `firstUser` (the
    // first grantee read when empty) read as the text stands (readPrivileges). Returns what was
    // read; the first failure leaves no connection, as there, and is thrown.
    ConnectionRead connect(const ConnectionParameters& parameters, settings::RegistryStore& store,
                           const QString& firstUser = QString(), int rowWidth = WindowRowWidth);

    // Whether a statement or reading since the last connect() found the working connection
    // lost: the server has rolled back its work, and the rows no longer show what it holds.
    bool connectionLost() const { return connectionLost_; }
    // Whether that was because the server stopped the database after an internal consistency
    // check (Error::Kind::ServerStopped): the work lost is then in lostStatements() at once
    // (the statements sent since the last commit), never to be sent again as it is.
    bool serverStopped() const { return serverStopped_; }
    // The failure that told it (an Error of kind ServerStopped); null unless serverStopped().
    std::exception_ptr serverStopFailure() const { return stoppedBy_; }
    // Forgets lostStatements() (once told, or saved).
    void forgetLostStatements() { lost_.clear(); }
    // Notes a failure of a reading or statement of the working connection by its kind: a lost
    // connection turns connectionLost() true. Nothing for none.
    void noteFailure(const std::exception_ptr& failure);
    // Called (once) when connectionLost() turns true, from inside the failing call: the view
    // should defer what it does (the rows may be in the middle of a change).
    void setConnectionLostHandler(std::function<void()> handler) {
        connectionLostHandler_ = std::move(handler);
    }

    // The user names that the last connect() left out, in the order read.
    const QStringList& skippedUsers() const { return skippedUsers_; }

    // What the last successful attach of dbMain told: the SQL dialect (1 or 3) and the ODS
    // major version.
    int dialect() const { return dialect_; }
    int odsMajorVersion() const { return ods_; }

    // Loads the privileges of the grantee that `userText` stands for (the host's
    // granteeNameOf; a text no statement could name is read as it stands) into the rows,
    // sending no statement; from ODS 12 with what lies behind each box (RowList::detail); then
    // computes the rows' shown rows again (RowList::refilter: "granted only" follows the
    // grantee), also after a failure. Expects dbMain connected and trMain active. Throws Error.
    //
    // The grantee is the one of `kind` when given (the entry chosen from the grantee list), else
    // the one the text names (granteeOf); reading reads that kind only, and the statements of
    // the rows name it as one (host.grantee()).
    void readPrivileges(const QString& userText,
                        std::optional<editor::GranteeKind> kind = std::nullopt);
    // readPrivileges as an operation the window does not wait for (unconnected, the reading is
    // made at once, to fail): the records are read on the client library's thread (from ODS 12
    // the role graph first when it must be read again), and the rows take them on
    // `receiver`'s thread, where `done` then gets the failure (null for none), unless `receiver` is
    // gone by then. What the text names, its kind and granteeText() change at once. Nothing else
    // may read or send through the session meanwhile.
    void readPrivilegesThen(QObject* receiver, const QString& userText,
                            std::optional<editor::GranteeKind> kind,
                            std::function<void(std::exception_ptr)> done);
    // The grantee `userText` stands for (the host's granteeNameOf; a text no statement could
    // name as it stands): of `kind` when given; else the one of that name among the grantees
    // read at connecting (editor::granteeNamed: the role where a user and a role share it) or
    // else, once codeGrantees() was read, among the routines, triggers and views; else a user
    // (or role) named by the bare name. Marked sharedName where a user and a role of the name
    // were read.
    editor::Grantee granteeOf(const QString& userText,
                              std::optional<editor::GranteeKind> kind = std::nullopt) const;
    // The grantee the rows were last read for, of its kind.
    const editor::Grantee& grantee() const { return grantee_; }
    // The grantees read at connecting (from the working database: readGrantees; with a
    // security database: the roles only), sorted by name.
    const std::vector<editor::Grantee>& grantees() const { return grantees_; }
    // Every routine, trigger and view of the working database as a grantee
    // (editor::readCodeGrantees), read at the first call after a connection, in the working
    // transaction. Throws Error.
    const std::vector<editor::Grantee>& codeGrantees();
    // Reads codeGrantees() as one operation of the client library's thread, with a query of its
    // own in the working transaction, and returns at once; `done` then gets the failure (null
    // for none) on `receiver`'s thread, unless `receiver` (which the session outlives) is gone
    // by then, and from then on codeGrantees() gives what was read without reading (after a
    // failure, it reads at its next call). Nothing when they are read, or unless dbMain is
    // connected and trMain active; while a reading is out, `done` waits for its answer too,
    // unless `receiver` waits for it already. The next disconnect drops a reading still out:
    // its `done` is never called. The session may read and send meanwhile.
    void readCodeGranteesThen(QObject* receiver, std::function<void(std::exception_ptr)> done);
    // Whether codeGrantees() holds this connection's, read.
    bool codeGranteesRead() const { return codeGrantees_.has_value(); }
    // The text the rows were last read for (readPrivileges, also when the reading failed): the
    // grantee every statement of the rows, the role list and "Как у..." names, and the one a
    // re-read reads. Empty after disconnect() until the first reading.
    QString granteeText() const { return host_.userText(); }
    // The text of the last reading, when it succeeded; none after a failing one or disconnect().
    const std::optional<QString>& readText() const { return readText_; }
    // From ODS 12 readPrivileges reads the role list in the same round trip (every role, and
    // the grantee's membership in each): handed over once, to the role list shown next, when it
    // is asked for the same grantee and no statement was sent and no work rolled back since;
    // else nothing (the role list is then read with a query of its own).
    std::optional<std::vector<editor::RoleMembership>> takeRoleMemberships(const QString& grantee);
    // Reads row `index`, or every row, again for the grantee of the last readPrivileges, in
    // the working transaction (so it sees what was sent), from ODS 12; nothing before. The
    // host reads a row again this way after each change of it.
    // rereadAll calls `pause` now and then, as editor::readPrivilegeDetails says.
    void rereadRow(int index);
    // rereadRow in the two steps of an operation (the host's reading after a change of the row):
    // nothing before ODS 12 or unconnected. Its read step throws nothing; its apply step throws
    // what the reading threw, once the session has noted it.
    editor::RowReading rowReading(int index);
    void rereadAll(const std::function<void()>& pause = {});
    // rereadAll as an operation the window does not wait for: the reading (the role graph's
    // first, when it must be read again) runs on the client library's thread, the rows take
    // what it read on `receiver`'s thread, and `done` then gets the failure (null for none),
    // unless `receiver` is gone by then. Nothing else may read or send through the session
    // meanwhile. Before ODS 12 or unconnected, `done` is called at once.
    void rereadAllThen(QObject* receiver, std::function<void(std::exception_ptr)> done);
    // The columns of the table or view of row `index`, in their order. Throws Error.
    QStringList columnsOf(int index);
    // columnsOf as an operation the window does not wait for: read on the client library's
    // thread; `done` then gets them (or the failure) on `receiver`'s thread, unless `receiver` is
    // gone by then.
    void columnsOfThen(QObject* receiver, int index,
                       std::function<void(Outcome<QStringList>&)> done);

    // The memberships of the working database (from ODS 12), read in the working transaction
    // at the first need after a connection and again after each change of them: a membership
    // sent (noteMembershipsChanged), a commit, a roll back. Throws Error.
    const editor::RoleGraph& roleGraph();
    // Says that memberships may have changed: the role graph is read again at its next need.
    void noteMembershipsChanged() { roleGraphRead_ = false; }
    // Reads row `index` of `list` again for `grantee` (what reaches it through roles by the
    // role graph), as rereadRow does for the session's rows. From ODS 12. Throws Error.
    void readRowDetails(editor::RowList& list, const editor::Grantee& grantee, int index);
    // readRowDetails in the two steps of an operation, as rowReading; with a query of its own,
    // so that one operation can make it and a rowReading.
    editor::RowReading rowDetailsReading(editor::RowList& list, const editor::Grantee& grantee,
                                         int index);
    // The login the working connection sends as (CURRENT_USER), from ODS 12; else empty.
    QString currentUser() const { return host_.currentUser(); }

    // The GRANTs that give the grantee of the user text (the host's granteeName) every direct
    // privilege (granted to the name itself, on a whole object) that the grantee `templateText`
    // stands for (granteeNameOf) holds on the shown rows and the rows' boxes lack
    // (editor::copyStatements). Reads the template's privileges with a query of its own in the
    // working transaction; changes no row and sends nothing. Throws Error (a name no statement
    // can write, a failed reading).
    QStringList copyStatementsFrom(const QString& templateText,
                                   std::optional<editor::GranteeKind> templateKind = std::nullopt);

    // Sends `statements` through the host, all or none (StatementHost::execAllOrNone: none of
    // them stays in the working transaction or in host.sent() when one is refused), and throws
    // Error(editor::copyRefusedText) naming the refused statement.
    void sendAllOrNone(const QStringList& statements);
    // copyStatementsFrom and sendAllOrNone as operations the window does not wait for: the
    // template's privileges are read (or the statements sent) on the client library's thread,
    // and the statements are made (or the host told what was sent) on `receiver`'s thread, where
    // `done` then gets the statements (or the failure, as the blocking forms throw it), unless
    // `receiver` is gone by then. A template no statement can name fails before anything is
    // read: `done` then gets it before the call returns. Nothing else may read or send through
    // the session meanwhile.
    void copyStatementsFromThen(QObject* receiver, const QString& templateText,
                                std::optional<editor::GranteeKind> templateKind,
                                std::function<void(Outcome<QStringList>&)> done);
    void sendAllOrNoneThen(QObject* receiver, const QStringList& statements,
                           std::function<void(std::exception_ptr)> done);

    // The end of the program: disconnects dbMain, then dbISC4, which commits their active
    // transactions. A failure (a refused commit, rolled back) goes to `report`, and the other
    // connection is still disconnected; the working transaction's lost statements are in
    // lostStatements() while `report` runs. Never throws beyond what `report` throws.
    void disconnectAll(const std::function<void(const std::exception&)>& report);

private:
    db::Database dbISC4_;
    db::Database dbMain_;
    db::Transaction trISC4_;
    db::Transaction trMain_;
    db::Query quUsers_;                // on dbISC4: USER_NAME (128)
    db::Query quTables_;               // on dbMain: RDB$RELATION_NAME (31, 63 from ODS 13)
    db::Query quProcs_;                // on dbMain: RDB$PROCEDURE_NAME (31, 63 from ODS 13)
    db::Query quPrivileges_;           // on dbMain: the privilege query, parameter User
    db::Query quPrivilegeDetails_;     // on dbMain, from ODS 12: every kind, with what lies behind
    db::Query quRowPrivileges_;        // the same for one object
    db::Query quGranteeRowPrivileges_; // the same for one object and another grantee
    db::Query quRoleGraph_; // on dbMain, from ODS 12: every membership (editor::RoleGraph)
    db::Statement sqExec_;  // on dbMain: GRANT and REVOKE
    editor::StatementHost host_;
    editor::RowList rows_;
    // Every statement the host and resend() sent, and what became of it: done or refused as
    // sent; committed by disconnect(), disconnectAll() and commitWork(); rolled back by a
    // refused commit, rollbackWork() or a lost connection.
    StatementLog log_;

    // Declares the name fields of the kept queries at the width of ODS `odsMajor`.
    void setUpNameFields(int odsMajor);
    // The name the privilege queries look `grantee` up by: itself, or the empty name (which no
    // record holds) when it has more characters than the names of the working database but
    // fits the queries' markers.
    QString heldName(const QString& grantee) const;
    // connectThen's reading into `read`, on the thread that calls it; `stepStarted` is called
    // there. On a failure, abandonConnection() has run before it is thrown, and `read` holds
    // what was read before it.
    struct Attempt;
    void readConnection(const ConnectionParameters& parameters,
                        const std::function<void(const QString&)>& stepStarted,
                        const std::shared_ptr<const Attempt>& attempt, ConnectionRead& read);
    // The start of a connection attempt: what the last one read forgotten.
    void beginConnection(const ConnectionParameters& parameters);
    // What was read taken, on the window's thread: the session's state and the rows.
    void takeConnection(const ConnectionParameters& parameters, const ConnectionRead& read,
                        int rowWidth);
    // Saves the three texts of the last connection attempt into `store`.
    void saveConnection(settings::RegistryStore& store) const;
    // The login's name as the working database tells it (CURRENT_USER).
    QString readCurrentUser(int dialect, int ods);
    // Rolls trMain back and detaches both connections, swallowing failures: library calls only.
    void abandonConnection() noexcept;
    // Frees the rows and abandonConnection().
    void abandon() noexcept;
    // The rows, the role graph and the grantee of the last connection freed (disconnect's first
    // part).
    void forgetConnection();

    // While a connection attempt is out (connectThen, resendThen): whether Отмена came, which
    // the reading looks at between its steps. The window's thread holds it while the attempt is
    // out; reset, its answer is dropped.
    struct Attempt {
        std::atomic<bool> cancelled{false};
    };
    std::shared_ptr<Attempt> attempt_;
    // The connection of resend().
    db::Database dbResend_;
    db::Transaction trResend_;
    db::Statement sqResend_;
    // What a resend did, the log's part of it applied on the window's thread (applyResend).
    struct Resent {
        bool attached = false;
        int done = 0;         // the statements that went through, in order
        bool refused = false; // the statement after them was refused
        bool committed = false;
        std::exception_ptr failure;
    };
    Resent resendOn(const QStringList& statements, int dialect, const ConnectionParameters& to,
                    const std::shared_ptr<const Attempt>& attempt);
    void applyResend(const QStringList& statements, const Resent& resent);

    // Disconnects dbMain, committing; on a refused commit keeps the statements in lost_.
    void disconnectWorking();

    // noteFailure for a failure of kind ServerStopped (a refused commit's: other kinds there
    // are told by the window as they always were).
    void noteServerStopped(const std::exception_ptr& failure);
    // Notes a failure of `failure`'s kind: a lost connection turns connectionLost() true.
    void noteFailure(const std::exception& failure);

    bool connectionLost_ = false;
    bool serverStopped_ = false;
    std::exception_ptr stoppedBy_;
    std::function<void()> connectionLostHandler_;
    QStringList skippedUsers_;
    QStringList lost_;
    ConnectionParameters last_; // of the last connect()
    int dialect_ = 1;
    int ods_ = 0;
    int userNameLimit_ = 31;
    editor::Grantee grantee_; // the grantee the rows were last read for
    std::vector<editor::Grantee> grantees_;
    std::optional<std::vector<editor::Grantee>> codeGrantees_;
    // readCodeGranteesThen's query, made and freed on this thread (at the disconnect) and used by
    // its operation; and while a reading is out, who waits for its answer, which finds it still
    // held unless the reading was dropped.
    std::unique_ptr<db::Query> codeGranteesQuery_;
    using CodeGranteesWaiters =
        std::vector<std::pair<QPointer<QObject>, std::function<void(std::exception_ptr)>>>;
    std::shared_ptr<CodeGranteesWaiters> codeGranteesAwaited_;
    // Drops the reading out, once the client thread has run it (its answer then goes nowhere),
    // and frees its query.
    void dropCodeGranteesReading();
    // grantee_ with the name the privilege queries look it up by (heldName).
    editor::Grantee heldGrantee() const;
    std::optional<QString> readText_;
    // The role list read with the rows, for grantee_, while the host's executedCount() was
    // rolesExecuted_.
    std::optional<std::vector<editor::RoleMembership>> roles_;
    quint64 rolesExecuted_ = 0;

    // The role parameters `query` (quPrivilegeDetails or quRowPrivileges, whose number of
    // them is in `roleSlots`) takes for `reach`, set up anew with more when it holds too few, then
    // bound.
    void bindReach(db::Query& query, int& roleSlots, bool oneObject,
                   const editor::RoleReach& reach);
    // The end of readPrivilegesThen's reading of `userText` on the window's thread: the rows
    // shown again, emptied after a `failure` (which is noted), the text read kept after none.
    void readingEnded(const QString& userText, const std::exception_ptr& failure);
    // readPrivileges' start, common to both forms: the grantee of `userText` chosen.
    editor::Grantee chooseGrantee(const QString& userText, std::optional<editor::GranteeKind> kind);
    // The second half of readPrivilegesThen: the records of `held` read by an operation
    // (with `reach` when given, else what the role graph says), applied, and read once more
    // when the role list they brought tells other roles that reach the grantee.
    void readDetailsThen(QObject* receiver, const editor::Grantee& held,
                         std::optional<editor::RoleReach> reach,
                         std::function<void(std::exception_ptr)> done);
    // What reaches `grantee` through roles for the rows' readings: from ODS 13 by the role graph;
    // before it nothing (the privilege query joins the grantee's memberships itself).
    editor::RoleReach reachOf(const editor::Grantee& grantee);
    editor::RoleGraph roleGraph_;
    bool roleGraphRead_ = false;
    editor::RoleReach reach_; // of grantee_, by roleGraph_
    int detailSlots_ = 0;
    int rowSlots_ = 0;
    int granteeRowSlots_ = 0;
    // A reading of `list`'s row `index` in two steps: `open` binds and opens `query` on the
    // client thread, `apply` loads it on the rows' thread; failures as rowReading's.
    editor::RowReading twoStepReading(editor::RowList& list, int index, std::function<void()> open,
                                      std::function<void()> apply);
};

} // namespace kestrel::session
