/*
 * Runs one session with a database: its connections, its working transaction and the rows of
 * rights shown for a chosen grantee. Connecting goes through beginConnection, then readConnection,
 * which gathers into a ConnectionRead, then takeConnection, which copies that into the session;
 * the privileges of a first grantee are read after that. The methods ending in Then run their
 * library calls on the client library's thread and update rows, log and host in the answer. The
 * host's sent statements, lost_ and the log are updated together when the transaction ends.
 * noteFailure keeps the state of a lost connection.
 */
#include "session/Session.h"

#include "core/Error.h"
#include "db/ServerCalls.h"
#include "editor/AccessListGuard.h"
#include "editor/CatalogQueries.h"
#include "editor/CopyRights.h"
#include "editor/DdlPrivilege.h"
#include "editor/GranteeList.h"
#include "editor/PrivilegeReader.h"
#include "editor/PrivilegeStatement.h"
#include "editor/RoleMembership.h"
#include "session/Operation.h"
#include "settings/ConnectionSettings.h"
#include <QCoreApplication>
#include <QPointer>
#include <QSet>

namespace kestrel::session {

namespace {

// Path, login and timeout are set before setConnected(true), the step that connects; its failure
// goes to the caller.
void attach(db::Database& database, const session::ConnectionParameters& parameters,
            const QString& path) {
    database.setDatabaseName(path);
    database.setLogin(parameters.login, parameters.password);
    database.setConnectTimeout(parameters.connectTimeout);
    database.setConnected(true);
}

// A lost connection, or one the server dropped by stopping its database: rolled back either way.
bool lostConnection(const std::exception& failure) {
    const Error::Kind kind = kindOf(failure);
    return kind == Error::Kind::ConnectionLost || kind == Error::Kind::ServerStopped;
}

// Ends the working transaction with `commit` (its commit, or the disconnect that commits it),
// then logs how it ended: committed; or, when `commit` fails, rolled back with the failure's
// reason, the statements it held kept in `lost`, and the failure thrown on.
void commitAndLog(editor::StatementHost& host, StatementLog& log, QStringList& lost,
                  const std::function<void()>& commit) {
    // The statements are copied and forgotten before the commit, so the host holds none of them
    // however it ends. With two sent and a failing commit, sent() is empty and `lost` has both;
    // after a good commit both lists are empty.
    lost.clear();
    const QStringList work = host.sent();
    host.forgetSent();
    try {
        commit();
    } catch (const std::exception& failure) {
        lost = work;
        log.rolledBack(reasonOf(failure));
        throw;
    }
    log.committed();
}

// Logs the open transaction rolled back, by `failure` when there is one.
void logRolledBack(StatementLog& log, const std::exception_ptr& failure) {
    // A null exception_ptr must not be rethrown, so it is handled first: it stands for a rollback
    // that was asked for.
    if (!failure) {
        log.rolledBack();
        return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        log.rolledBack(reasonOf(error));
    } catch (...) {
        log.rolledBack();
    }
}

} // namespace

QStringList Session::usersQueryText() {
    return editor::usersQueryText();
}

QStringList Session::tablesQueryText() {
    return editor::tablesQueryText();
}

QStringList Session::proceduresQueryText() {
    return editor::proceduresQueryText();
}

// quUsers_ works on the security database and the other working queries on dbMain_, sharing
// trMain_. Resending has a database, transaction and statement of its own, so its commit or
// rollback leaves trMain_ alone.
Session::Session()
    : trISC4_(dbISC4_), trMain_(dbMain_), quUsers_(dbISC4_, trISC4_), quTables_(dbMain_, trMain_),
      quProcs_(dbMain_, trMain_), quPrivileges_(dbMain_, trMain_),
      quPrivilegeDetails_(dbMain_, trMain_), quRowPrivileges_(dbMain_, trMain_),
      quGranteeRowPrivileges_(dbMain_, trMain_), quRoleGraph_(dbMain_, trMain_),
      sqExec_(dbMain_, trMain_), host_(sqExec_), rows_(host_), trResend_(dbResend_),
      sqResend_(dbResend_, trResend_) {
    trMain_.setReadCommitted(LockTimeoutSeconds);
    trResend_.setReadCommitted(LockTimeoutSeconds);
    quUsers_.sql() = usersQueryText();
    quUsers_.addField(QStringLiteral("USER_NAME"), 128);
    quTables_.sql() = tablesQueryText();
    quProcs_.sql() = proceduresQueryText();
    editor::setUpPrivilegesQuery(quPrivileges_);
    // Read whole in one hand-over; an operation of the client thread then leaves every record
    // for the window's thread to apply (rereadAllThen).
    quPrivileges_.setFetchWhole(true);
    quPrivilegeDetails_.setFetchWhole(true);
    quRowPrivileges_.setFetchWhole(true);
    quGranteeRowPrivileges_.setFetchWhole(true);
    // Gives the queries a valid shape before a connection exists; readConnection sets them up
    // again for the ODS it finds.
    setUpNameFields(editor::Firebird3Ods);
    host_.setReread([this](int index) { return rowReading(index); });
    host_.setAccessCheck([this](const QStringList& statements) {
        editor::checkAccessLists(dbMain_, trMain_, statements);
    });
    // A null failure means that the statements went through. Otherwise the refused statement is
    // the first of the list, and only that one is logged.
    host_.setListener([this](const QStringList& statements, const std::exception* failure) {
        if (!failure) {
            log_.statementsDone(statements);
            return;
        }
        log_.statementRefused(statements.front(), reasonOf(*failure));
        // With the connection the open transaction is gone too, so the log gets its end here; for
        // other refusals the transaction stays open and nothing more is logged.
        if (lostConnection(*failure))
            log_.rolledBack(reasonOf(*failure));
        noteFailure(*failure);
    });
}

// Runs once in the constructor and again for each connection. The field lists are cleared first,
// else the columns of the earlier setup would stay beside the new ones.
void Session::setUpNameFields(int odsMajor) {
    const int width = editor::nameFieldWidth(odsMajor);
    quTables_.clearFields();
    quTables_.addField(QStringLiteral("RDB$RELATION_NAME"), width);
    quProcs_.clearFields();
    quProcs_.addField(QStringLiteral("RDB$PROCEDURE_NAME"), width);
    // The three slot counts start equal but belong to three queries: bindReach may enlarge one of
    // them and leave the others as they are.
    detailSlots_ = rowSlots_ = editor::roleSlotsFor(odsMajor, 0);
    editor::setUpPrivilegeDetailsQuery(quPrivilegeDetails_, odsMajor, false, detailSlots_);
    editor::setUpPrivilegeDetailsQuery(quRowPrivileges_, odsMajor, true, rowSlots_);
    granteeRowSlots_ = rowSlots_;
    editor::setUpPrivilegeDetailsQuery(quGranteeRowPrivileges_, odsMajor, true, granteeRowSlots_);
    editor::RoleGraph::setUpQuery(quRoleGraph_, odsMajor);
}

// Binds the roles that reach a grantee to the role slots of `query`. `roleSlots` must be the count
// that this same query was set up with, as it decides whether the query has to be set up anew.
void Session::bindReach(db::Query& query, int& roleSlots, bool oneObject,
                        const editor::RoleReach& reach) {
    if (roleSlots == 0)
        return; // the query finds the grantee's roles itself
    // Slots grow and do not shrink here. If the query has 8 and the reach needs 16, it is set up
    // again with 16; a later reach that needs 8 keeps the 16 and the query as it is.
    if (const int needed = editor::roleSlotsFor(ods_, reach.roles().size()); needed > roleSlots) {
        roleSlots = needed;
        editor::setUpPrivilegeDetailsQuery(query, ods_, oneObject, roleSlots);
    }
    editor::bindRoleSlots(query, reach.roles(), roleSlots);
}

// Reads the graph once and keeps it until roleGraphRead_ is cleared, which a commit, a rollback
// and forgetConnection do. The flag is set after the reading, so one that throws is tried again at
// the next call.
const editor::RoleGraph& Session::roleGraph() {
    if (!roleGraphRead_) {
        roleGraph_.read(quRoleGraph_);
        roleGraphRead_ = true;
    }
    return roleGraph_;
}

editor::RoleReach Session::reachOf(const editor::Grantee& grantee) {
    // Before ODS 13 no role is granted to a role: the privilege query finds the grantee's
    // memberships itself, and a role holder it reads is one of them.
    return detailSlots_ > 0 ? roleGraph().reach(grantee) : editor::RoleReach(grantee);
}

void Session::readRowDetails(editor::RowList& list, const editor::Grantee& grantee, int index) {
    editor::readNow(rowDetailsReading(list, grantee, index));
}

// The reading of one row for a grantee and list that need not be the session's own. It has its own
// query and reach, so reach_ and the queries behind rows_ are left as they are.
editor::RowReading Session::rowDetailsReading(editor::RowList& list, const editor::Grantee& grantee,
                                              int index) {
    // Shared by both steps: opening fills it in, applying reads it. A copy in each lambda would
    // leave the second with an empty reach.
    auto reach = std::make_shared<editor::RoleReach>();
    return twoStepReading(
        list, index,
        [this, &list, grantee, index, reach] {
            *reach = roleGraph().reach(grantee);
            // This query is not among those readConnection gives a dialect, so it gets the
            // session's here, before each opening.
            quGranteeRowPrivileges_.setDialect(dialect_);
            bindReach(quGranteeRowPrivileges_, granteeRowSlots_, true, *reach);
            editor::openRowPrivilegeDetails(quGranteeRowPrivileges_, grantee, list.at(index));
        },
        [this, &list, grantee, index, reach] {
            editor::applyRowPrivilegeDetails(list, quGranteeRowPrivileges_, grantee, index, *reach);
        });
}

// Splits a reading in two: `open` runs the query, `apply` puts its records into the list. The
// first step does not throw; its failure is kept and thrown by the second, so opening can run on a
// thread where an exception has nowhere to go.
editor::RowReading Session::twoStepReading(editor::RowList& list, int index,
                                           std::function<void()> open,
                                           std::function<void()> apply) {
    // An empty reading stands for nothing to read: no detail query for this ODS, no connection, or
    // an index outside 0 to count() - 1.
    if (!editor::hasFirebird3Objects(ods_) || !dbMain_.connected() || index < 0 ||
        index >= list.count())
        return {};
    auto failure = std::make_shared<std::exception_ptr>();
    // Watches the list's lifetime without extending it. The lambdas hold the list by reference, so
    // the second step must test this before it touches it.
    const std::weak_ptr<const char> alive = list.lifetime();
    return {[open = std::move(open), failure] {
                try {
                    open();
                } catch (...) {
                    *failure = std::current_exception();
                }
            },
            [this, apply = std::move(apply), failure, alive] {
                // The failure comes before the lifetime test: it concerns the connection and is
                // reported even when the list is gone.
                if (*failure) {
                    noteFailure(*failure);
                    std::rethrow_exception(*failure);
                }
                if (alive.expired())
                    return;
                try {
                    apply();
                } catch (const std::exception& error) {
                    noteFailure(error);
                    throw;
                }
            }};
}

int Session::maxUserNameLength(int odsMajor) {
    return editor::nameFieldWidth(odsMajor);
}

// Gives the name to bind in a privilege query: the grantee's own, or an empty one when no record
// could match but the server would still refuse the value.
QString Session::heldName(const QString& grantee) const {
    // A name of more characters than the names, but no more bytes than the query's marker
    // takes, matches nothing; bound as it is, a server of ODS 13 would refuse the whole reading
    // ("string right truncation"). No record names the empty name. A longer value is still
    // refused by the query itself, with its length.
    const int characters = maxUserNameLength(ods_);
    // With a width of 63 in ODS 13 the marker takes 63 * 4 = 252 bytes. A name of 70 ASCII letters
    // has 70 bytes and becomes empty; 70 characters of four bytes make 280 and are passed on
    // unchanged.
    const int markerBytes =
        characters * (ods_ >= editor::Firebird4Ods ? 4 : 3); // UTF8, UNICODE_FSS
    // UCS-4 counts characters: one outside the basic plane is two units in a QString but one here.
    // size() of the QString would call some names too long that are not.
    const bool longer = grantee.toUcs4().size() > characters;
    return longer && grantee.toUtf8().size() <= markerBytes ? QString() : grantee;
}

// The chosen grantee with the name replaced for binding; grantee_ itself keeps the full name for
// display and for statements.
editor::Grantee Session::heldGrantee() const {
    editor::Grantee held = grantee_;
    held.name = heldName(grantee_.name);
    return held;
}

// Null is accepted, so an operation's answer can pass its failure on without a test. A failure
// that is no std::exception is ignored, as it has no kind to look at.
void Session::noteFailure(const std::exception_ptr& failure) {
    if (!failure)
        return;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        noteFailure(error);
    } catch (...) {
    }
}

// Passes on only a server stopped under the session; a commit refused for another reason, a lost
// connection included, changes nothing here. `failure` must not be null.
void Session::noteServerStopped(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        if (kindOf(error) == Error::Kind::ServerStopped)
            noteFailure(error);
    } catch (...) {
    }
}

// Keeps what a failure says about the connection. Statement refusals, failed readings and failed
// operations all arrive here, often several for one loss, so each part acts only the first time
// until beginConnection resets the flags.
void Session::noteFailure(const std::exception& failure) {
    if (kindOf(failure) == Error::Kind::ServerStopped && !serverStopped_) {
        serverStopped_ = true;
        // A copy of the Error is kept, because `failure` belongs to the handler that is running
        // and may end with it.
        if (const auto* error = dynamic_cast<const Error*>(&failure))
            stoppedBy_ = std::make_exception_ptr(*error);
        // Lost now, not at the next commit: told once, never offered for sending again.
        if (!host_.sent().isEmpty()) {
            lost_ = host_.sent();
            host_.forgetSent();
        }
    }
    // exchange sets the flag and tells whether it was set before: the first loss calls the
    // handler, later ones return. The flag and lost_ are up to date by the time the handler runs.
    if (!lostConnection(failure) || std::exchange(connectionLost_, true))
        return;
    if (connectionLostHandler_)
        connectionLostHandler_();
}

// The order matters: the reading of code grantees is dropped, then the client thread is waited
// for, and only then do the members go that its operations use by pointer.
Session::~Session() {
    dropCodeGranteesReading();
    // An operation still out works on the connections and queries of this session.
    db::waitForClientThread();
    rows_.clear();
}

// Drops all that was read for the grantee: rows, role list, graph, reach and the host's grantee.
// It makes no library call, so disconnectThen can do it before its operation goes out.
void Session::forgetConnection() {
    rows_.clear();
    roles_.reset();
    roleGraph_.clear();
    roleGraphRead_ = false;
    reach_ = {};
    readText_.reset();
    host_.setGranteeText(QString());
    host_.setGranteeKind(editor::GranteeKind::User, false);
    grantee_ = {};
}

void Session::disconnect() {
    forgetConnection();
    if (dbISC4_.connected())
        dbISC4_.setConnected(false);
    disconnectWorking();
}

// The asynchronous disconnect() has two ways to fail. A failing security connection throws out of
// the work before dbMain_ is touched; a failing commit of the working connection is returned as
// the work's value. The answer treats the two differently.
void Session::disconnectThen(QObject* receiver, std::function<void(std::exception_ptr)> done) {
    forgetConnection();
    // The reading out runs before the detach on the client thread; its answer goes nowhere.
    codeGranteesAwaited_.reset();
    lost_.clear();
    // Taken before the operation, as the answer runs after the detach, when connected() could no
    // longer tell whether there was work to commit.
    const bool working = dbMain_.connected();
    runOperation(
        receiver,
        [this, working] {
            if (dbISC4_.connected())
                dbISC4_.setConnected(false);
            std::exception_ptr refused; // the working connection's commit
            if (working) {
                try {
                    dbMain_.setConnected(false);
                } catch (...) {
                    refused = std::current_exception();
                }
            }
            return refused;
        },
        [this, working, done = std::move(done)](Outcome<std::exception_ptr>& outcome) {
            // Released by the detach: freed with no library call.
            codeGranteesQuery_.reset();
            if (outcome.failure) { // dbISC4's: dbMain still connected, its work still open
                done(outcome.failure);
                return;
            }
            if (working) {
                // sent() is still whole here, since the host was not touched before the operation.
                // It goes to lost_ if the commit was refused, and is simply forgotten if it went
                // through.
                const QStringList work = host_.sent();
                host_.forgetSent();
                if (const std::exception_ptr refused = *outcome.value) {
                    lost_ = work;
                    logRolledBack(log_, refused);
                    noteServerStopped(refused);
                    done(refused);
                    return;
                }
                log_.committed();
            }
            done({});
        });
}

// Ends an attempt still out, then the reading of code grantees, and only then disconnects, which
// commits the open work. A failing commit is thrown after commitAndLog has filled lost_ and the
// log.
void Session::disconnectWorking() {
    if (attempt_) {
        // A connection attempt still out (the program ends while it waits): dropped, and its
        // answer with it; its operation then ends at once.
        cancelConnection(true);
        attempt_.reset();
        db::waitForClientThread();
    }
    dropCodeGranteesReading();
    lost_.clear();
    if (dbMain_.connected())
        commitAndLog(host_, log_, lost_, [this] { dbMain_.setConnected(false); });
}

void Session::commitWork() {
    roleGraphRead_ = false; // also what other sessions committed meanwhile
    commitAndLog(host_, log_, lost_, [this] { trMain_.commit(); });
    // Reached only after a good commit. When the commit throws, no transaction is started here;
    // beginWork() starts one later.
    trMain_.setActive(true);
}

// Also drops the role list and the graph, as both may show memberships granted in the work that is
// being undone.
void Session::rollbackWork() {
    lost_.clear();
    roles_.reset();
    roleGraphRead_ = false;
    host_.forgetSent();
    try {
        trMain_.rollback();
    } catch (const std::exception& failure) {
        log_.rolledBack(reasonOf(failure));
        throw;
    }
    log_.rolledBack();
    // As in commitWork, a new transaction starts only when the old one ended without a failure.
    trMain_.setActive(true);
}

// The split form of commitWork: the statements are taken from the host at once, so any sent later
// count as new work, and they reach lost_ only if the operation fails.
void Session::commitWorkThen(QObject* receiver, std::function<void(std::exception_ptr)> done) {
    roleGraphRead_ = false; // also what other sessions committed meanwhile
    lost_.clear();
    const QStringList work = host_.sent();
    host_.forgetSent();
    runOperation(
        receiver,
        [this] {
            trMain_.commit();
            trMain_.setActive(true);
            // A value is needed because Outcome holds an optional of the work's result, which
            // cannot be void.
            return true;
        },
        [this, work, done = std::move(done)](Outcome<bool>& outcome) {
            if (outcome.failure) {
                lost_ = work;
                logRolledBack(log_, outcome.failure);
                noteServerStopped(outcome.failure);
            } else {
                log_.committed();
            }
            done(outcome.failure);
        });
}

void Session::rollbackWorkThen(QObject* receiver, std::function<void(std::exception_ptr)> done) {
    lost_.clear();
    roles_.reset();
    roleGraphRead_ = false;
    host_.forgetSent();
    // The answer logs the rollback in both cases, with the reason when there is one: even if the
    // library call failed, the work is not kept.
    runOperation(
        receiver,
        [this] {
            trMain_.rollback();
            trMain_.setActive(true);
            return true;
        },
        [this, done = std::move(done)](Outcome<bool>& outcome) {
            logRolledBack(log_, outcome.failure);
            done(outcome.failure);
        });
}

// Starts the transaction only when none is active, so it can be called before any piece of work.
void Session::beginWork() {
    if (!trMain_.active())
        trMain_.setActive(true);
}

// Sends the statements over a connection of its own and commits them together, or rolls all back.
// It throws nothing and touches neither log nor host: the Resent tells how far it came, which lets
// it run on either thread. Without an `attempt` it cannot be cancelled between statements.
Session::Resent Session::resendOn(const QStringList& statements, int dialect,
                                  const ConnectionParameters& to,
                                  const std::shared_ptr<const Attempt>& attempt) {
    Resent resent;
    try {
        sqResend_.setDialect(dialect);
        attach(dbResend_, to, to.databasePath);
        // Tells a failed attach, which sent nothing and leaves no trace in the log, from a failure
        // inside the transaction.
        resent.attached = true;
        trResend_.setActive(true);
        for (const QString& sql : statements) {
            // Tested before each statement, so a cancel between two of them ends the run before
            // the next is sent; the error then takes the usual path to the rollback.
            if (attempt && attempt->cancelled)
                throw Error(QCoreApplication::translate("Database", "Соединение отменено"),
                            Error::Kind::Cancelled);
            sqResend_.sql().clear();
            sqResend_.sql() << sql;
            try {
                sqResend_.execQuery();
            } catch (...) {
                resent.refused = true;
                throw;
            }
            // Counts completed statements only, so after a refusal it is also the index of the
            // refused one. With three statements and the second refused, done is 1 and
            // statements[1] is the culprit.
            ++resent.done;
        }
        trResend_.commit();
        // Set before the detach: if detaching then fails, the log still shows a commit.
        resent.committed = true;
        dbResend_.setConnected(false);
    } catch (...) {
        // Kept before the clean-up, whose own failures are swallowed, so the caller learns the
        // first cause. Rollback and detach have a try each, so one failing does not skip the
        // other.
        resent.failure = std::current_exception();
        try {
            if (trResend_.active())
                trResend_.rollback();
        } catch (const std::exception&) {
        }
        try {
            dbResend_.setConnected(false);
        } catch (const std::exception&) {
        }
    }
    return resent;
}

// Writes the log of a resend from its Resent: the completed statements first, then the commit, or
// the refused statement and the rollback, in the order they happened.
void Session::applyResend(const QStringList& statements, const Resent& resent) {
    for (int i = 0; i < resent.done; ++i)
        log_.statementDone(statements[i]);
    if (resent.committed) {
        log_.committed();
        return;
    }
    if (!resent.failure || !resent.attached) // a failed attach sent nothing
        return;
    try {
        std::rethrow_exception(resent.failure);
    } catch (const std::exception& failure) {
        if (resent.refused)
            log_.statementRefused(statements[resent.done], reasonOf(failure));
        log_.rolledBack(reasonOf(failure));
    } catch (...) {
        log_.rolledBack();
    }
}

void Session::resend(const QStringList& statements) {
    const Resent resent = resendOn(statements, dialect_, last_, nullptr);
    applyResend(statements, resent);
    if (resent.failure)
        std::rethrow_exception(resent.failure);
}

// The login, dialect and statements are copied into the work, so it does not read the session's
// members for them while it runs.
void Session::resendThen(QObject* receiver, const QStringList& statements,
                         std::function<void(std::exception_ptr)> done) {
    attempt_ = std::make_shared<Attempt>();
    runOperation(
        receiver,
        [this, statements, dialect = dialect_, to = last_,
         attempt = std::shared_ptr<const Attempt>(attempt_)] {
            return resendOn(statements, dialect, to, attempt);
        },
        [this, statements, attempt = std::weak_ptr<Attempt>(attempt_),
         done = std::move(done)](Outcome<Resent>& outcome) {
            // The answer holds the attempt weakly. disconnectWorking drops attempt_, the reference
            // expires, and a late answer returns before it touches the log or calls `done`.
            if (attempt.expired())
                return; // dropped at the program's end
            attempt_.reset();
            const Resent& resent = outcome.get();
            applyResend(statements, resent);
            done(resent.failure);
        });
}

// Works in two ways: the flag stops an attempt between its steps, and cancelOperation is meant for
// a call already under way. All three databases get it, since the attempt may be at any of them.
void Session::cancelConnection(bool drop) {
    if (attempt_)
        attempt_->cancelled = true;
    for (const db::Database* database : {&dbISC4_, &dbMain_, &dbResend_})
        database->cancelOperation(drop);
}

// Hands over the two paths and the login of the last connection; the password is not among the
// values passed.
void Session::saveConnection(settings::RegistryStore& store) const {
    settings::saveConnectionSettings(
        store, {last_.securityPath, last_.databasePath, last_.login, {}, {}, {}});
}

// Connects and reads in one go on the calling thread. An empty `firstUser` means the first grantee
// listed, or the empty name when the list is empty too.
ConnectionRead Session::connect(const ConnectionParameters& parameters,
                                settings::RegistryStore& store, const QString& firstUser,
                                int rowWidth) {
    beginConnection(parameters);
    ConnectionRead read;
    // Outside the try: readConnection undoes its own connections before it throws. The block below
    // covers the later steps, when the connections are attached and rows may be filled.
    readConnection(parameters, {}, nullptr, read);
    try {
        takeConnection(parameters, read, rowWidth);
        readPrivileges(firstUser.isEmpty() && !read.listed.empty() ? read.listed.front().name
                                                                   : firstUser);
        saveConnection(store);
    } catch (...) {
        abandon();
        throw;
    }
    return read;
}

// Runs readConnection on the client thread and takeConnection in the answer. It reads no
// privileges yet: finishConnectionThen goes on from there.
void Session::connectThen(QObject* receiver, const ConnectionParameters& parameters, int rowWidth,
                          std::function<void(const QString&)> stepStarted,
                          std::function<void(Outcome<ConnectionRead>&)> done) {
    beginConnection(parameters);
    attempt_ = std::make_shared<Attempt>();
    const QPointer<QObject> guard(receiver);
    runOperation(
        receiver,
        [this, parameters, guard, stepStarted, attempt = std::shared_ptr<const Attempt>(attempt_)] {
            // An Outcome inside the operation's own: with the value made first, what was read
            // before a failure, such as skipped user names, reaches `done` together with that
            // failure.
            Outcome<ConnectionRead> read;
            read.value.emplace();
            try {
                readConnection(
                    parameters,
                    [guard, stepStarted](const QString& text) {
                        // Steps are reported from the client thread but shown on the
                        // application's, in the order made, and so before the answer, which is
                        // queued after them.
                        deliverTo(guard, [stepStarted, text] { stepStarted(text); });
                    },
                    attempt, *read.value);
            } catch (...) {
                read.failure = std::current_exception();
            }
            return read;
        },
        [this, parameters, rowWidth, attempt = std::weak_ptr<Attempt>(attempt_),
         done = std::move(done)](Outcome<Outcome<ConnectionRead>>& answer) {
            if (attempt.expired())
                return; // dropped at the program's end
            // Released before anything else, so cancelConnection no longer marks a finished
            // attempt and disconnectWorking does not wait for one.
            attempt_.reset();
            Outcome<ConnectionRead>& outcome = *answer.value;
            if (!outcome.failure) {
                try {
                    takeConnection(parameters, *outcome.value, rowWidth);
                } catch (...) {
                    outcome.failure = std::current_exception();
                    // The connections are left attached: undone before anything else.
                    abandonConnectionThen(nullptr, [] {});
                }
            }
            done(outcome);
        });
}

// The second half of connectThen: privileges first, then the settings, so a connection that cannot
// show its first grantee is not saved. `store` is held by reference and must live until `done`.
void Session::finishConnectionThen(QObject* receiver, const QString& firstUser,
                                   std::optional<editor::GranteeKind> kind,
                                   settings::RegistryStore& store,
                                   std::function<void(std::exception_ptr)> done) {
    const QPointer<QObject> guard(receiver);
    readPrivilegesThen(receiver, firstUser, kind,
                       [this, guard, &store, done = std::move(done)](std::exception_ptr failure) {
                           if (!failure) {
                               try {
                                   saveConnection(store);
                               } catch (...) {
                                   failure = std::current_exception();
                               }
                           }
                           if (!failure) {
                               done({});
                               return;
                           }
                           // `done` gets the failure only after the connections were undone, so a
                           // new attempt started from it does not meet the old ones.
                           abandonConnectionThen(guard, [done, failure] { done(failure); });
                       });
}

// Clears the rows on the calling thread and detaches on the client's. Without a receiver `done` is
// not called at all; with one, it is delivered only if that object still exists.
void Session::abandonConnectionThen(QObject* receiver, std::function<void()> done) {
    dropCodeGranteesReading();
    rows_.clear();
    db::runOnClientThread([this, guard = QPointer<QObject>(receiver), hasReceiver = bool(receiver),
                           done = std::move(done)] {
        abandonConnection();
        if (hasReceiver)
            deliverTo(guard, done);
    });
}

void Session::abandon() noexcept {
    dropCodeGranteesReading();
    rows_.clear();
    abandonConnection();
}

// Uses only the connections and the transaction, no rows, so it can run on the client thread. Each
// step swallows its failure and the next still runs. The explicit rollback comes first because a
// plain disconnect commits the open work.
void Session::abandonConnection() noexcept {
    try {
        if (trMain_.active())
            trMain_.rollback();
    } catch (const std::exception&) {
    }
    for (db::Database* database : {&dbISC4_, &dbMain_}) {
        try {
            database->setConnected(false);
        } catch (const std::exception&) {
        }
    }
}

// Does all server work of a connection on the thread it is called on. What it finds goes into
// `read` and not into the session's lists, which the window may be using; takeConnection copies it
// over later.
void Session::readConnection(const ConnectionParameters& parameters,
                             const std::function<void(const QString&)>& stepStarted,
                             const std::shared_ptr<const Attempt>& attempt, ConnectionRead& read) {
    const auto cancelled = [&attempt] {
        if (attempt && attempt->cancelled)
            throw Error(QCoreApplication::translate("Database", "Соединение отменено"),
                        Error::Kind::Cancelled);
    };
    try {
        // An empty security path means that users and roles come from the working server's own
        // lists, and dbISC4_ is not attached.
        const bool usersFromServer = parameters.securityPath.isEmpty();
        if (!usersFromServer) {
            cancelled();
            attach(dbISC4_, parameters, parameters.securityPath);
            read.userNameLimit = maxUserNameLength(dbISC4_.odsMajorVersion());
            std::vector<editor::Grantee> users;
            quUsers_.open();
            while (!quUsers_.eof()) {
                const QString name = quUsers_.field(QStringLiteral("USER_NAME"));
                // A name of exactly the limit is kept; one longer goes to skippedUsers and is not
                // offered as a grantee.
                if (name.size() > read.userNameLimit)
                    read.skippedUsers << name;
                else
                    users.push_back(editor::Grantee{name});
                quUsers_.next();
            }
            quUsers_.close();
            // The security database is needed for this list only, so it is detached before the
            // working one is attached.
            dbISC4_.setConnected(false);
            read.listed = std::move(users);
            read.listRead = true;
        }

        if (stepStarted)
            stepStarted(QCoreApplication::translate("Session", "Соединение с рабочей базой..."));
        cancelled();
        attach(dbMain_, parameters, parameters.databasePath);
        trMain_.setActive(true);
        read.dialect = dbMain_.sqlDialect();
        read.ods = dbMain_.odsMajorVersion();
        const int dialect = read.dialect;
        const int ods = read.ods;
        // Must come before any of these queries opens: it sets field widths and the detail queries
        // for the ODS just learned.
        setUpNameFields(ods);
        const bool firebird3 = editor::hasFirebird3Objects(ods);
        for (db::Query* query : {&quTables_, &quProcs_, &quPrivileges_, &quPrivilegeDetails_,
                                 &quRowPrivileges_, &quRoleGraph_})
            query->setDialect(dialect);
        // Asked only where the ODS has the newer objects; otherwise currentUser stays as
        // ConnectionRead starts it.
        if (firebird3)
            read.currentUser = readCurrentUser(dialect, ods);
        if (usersFromServer) {
            read.grantees = editor::readGrantees(dbMain_, trMain_);
            read.listed = read.grantees;
            read.listRead = true;
        } else {
            // The users came from the security database: the roles say which names are roles.
            db::Query roles(dbMain_, trMain_);
            roles.setDialect(dialect);
            roles.sql() = editor::rolesQueryText();
            roles.addField(QStringLiteral("RDB$ROLE_NAME"), editor::nameFieldWidth(ods));
            db::forEachRecord(roles, [&] {
                read.grantees.push_back(
                    {editor::withoutTrailingBlanks(roles.field(QStringLiteral("RDB$ROLE_NAME"))),
                     editor::GranteeKind::Role, false});
            });
        }

        const auto readObjects = [&](db::Query& query, const QString& column,
                                     editor::ObjectKind kind) {
            cancelled();
            query.open();
            while (!query.eof()) {
                read.objects.push_back({kind, query.field(column)});
                query.next();
            }
            query.close();
        };
        // Replaces the text set in the constructor by the one for this ODS; the fields were
        // already made by setUpNameFields.
        quProcs_.sql() = editor::rowProceduresQueryText(ods);
        readObjects(quTables_, QStringLiteral("RDB$RELATION_NAME"),
                    editor::ObjectKind::TableOrView);
        readObjects(quProcs_, QStringLiteral("RDB$PROCEDURE_NAME"), editor::ObjectKind::Procedure);
        for (const editor::ObjectListQuery& list : editor::firebird3ObjectQueries(ods)) {
            db::Query query(dbMain_, trMain_);
            query.setDialect(dialect);
            query.sql() = list.sql;
            query.addField(list.column, editor::nameFieldWidth(ods));
            readObjects(query, list.column, list.kind);
        }
        // DDL rights have no objects to query: their rows come from captions that depend on the
        // ODS alone.
        for (const QString& caption : editor::ddlPrivilegeCaptions(ods))
            read.objects.push_back({editor::ObjectKind::Ddl, caption});
        // Prepared now, with the connection's other round trips: a click's statement and the
        // reading of its row are then two.
        if (firebird3)
            quRowPrivileges_.prepare();
    } catch (...) {
        // Not abandon(): this may be the client thread, and abandon() also clears rows_, which
        // belongs to the window's.
        abandonConnection();
        throw;
    }
}

// Resets what the last connection left, above all the flags of a lost or stopped one; otherwise
// noteFailure would take the next loss for one already told. last_ is set here, even if the
// attempt then fails.
void Session::beginConnection(const ConnectionParameters& parameters) {
    skippedUsers_.clear();
    grantees_.clear();
    codeGrantees_.reset();
    connectionLost_ = false;
    serverStopped_ = false;
    stoppedBy_ = nullptr;
    last_ = parameters;
    host_.forgetSent();
}

// Copies a finished ConnectionRead into the session, then tells log and host and adds a row for
// each object. It runs on the thread of the rows and makes no server call of its own.
void Session::takeConnection(const ConnectionParameters& parameters, const ConnectionRead& read,
                             int rowWidth) {
    skippedUsers_ = read.skippedUsers;
    grantees_ = read.grantees;
    userNameLimit_ = read.userNameLimit;
    dialect_ = read.dialect;
    ods_ = read.ods;
    log_.setConnection(parameters.databasePath, parameters.login, dialect_);
    host_.setDialect(dialect_);
    host_.setCurrentUser(read.currentUser);
    // Filled only when the names came from the working server. With a security path the set stays
    // empty, as grantees_ then holds nothing but roles.
    QSet<QString> serverNames;
    if (parameters.securityPath.isEmpty())
        for (const editor::Grantee& grantee : grantees_)
            serverNames.insert(grantee.name);
    host_.setServerNames(serverNames);
    for (const ConnectionRead::Object& object : read.objects)
        rows_.add(object.kind, object.name, rowWidth);
}

// Finds who a text stands for, among names already read, with no query. A kind asked for is kept
// even when no listed grantee has it; without one the lists decide, and an unknown name becomes a
// Grantee with the default kind.
editor::Grantee Session::granteeOf(const QString& userText,
                                   std::optional<editor::GranteeKind> kind) const {
    QString name = userText;
    try {
        name = host_.granteeNameOf(userText);
    } catch (const Error&) {
        // No statement can name it (dialect 1): the rows show what the text itself holds.
    }
    // Collects every grantee of that name, as one name can stand for several kinds. The binary
    // search needs a list sorted by name in the order of QString's operator<.
    const auto sameName = [&](const std::vector<editor::Grantee>& list) {
        std::vector<editor::Grantee> found;
        for (auto it = std::lower_bound(
                 list.begin(), list.end(), name,
                 [](const editor::Grantee&g, const QString&n) { return g.name < n; });
             it != list.end() && it->name == name; ++it)
            found.push_back(*it);
        return found;
    };
    std::vector<editor::Grantee> found = sameName(grantees_);
    if (kind) {
        for (const editor::Grantee& grantee : found)
            if (grantee.kind == *kind)
                return grantee;
        // A user and a role of the same name are marked as sharing it. If X is listed as a role
        // only and a user X is asked for, the result is {X, User, shared}; a procedure X gets
        // false.
        const bool shared =
            (*kind == editor::GranteeKind::User || *kind == editor::GranteeKind::Role) &&
            std::any_of(found.begin(), found.end(), [](const editor::Grantee& g) {
                return g.kind == editor::GranteeKind::User || g.kind == editor::GranteeKind::Role;
            });
        return {name, *kind, shared};
    }
    // Code grantees are looked at only when no user or role matches, and only if they were read
    // already.
    if (found.empty() && codeGrantees_)
        found = sameName(*codeGrantees_);
    if (found.empty())
        return editor::Grantee{name};
    return editor::granteeNamed(found, name);
}

// Read at first use and kept until the next beginConnection. The reference points into the
// session, so it must not be held across a new connection.
const std::vector<editor::Grantee>& Session::codeGrantees() {
    if (!codeGrantees_) {
        if (!dbMain_.connected())
            return grantees_; // nothing of a connection: none but what was listed (empty)
        codeGrantees_ = editor::readCodeGrantees(dbMain_, trMain_);
    }
    return *codeGrantees_;
}

// One reading serves all who ask while it is out. `done` is not called when the list is already
// there, or when there is no connection or active transaction to read with.
void Session::readCodeGranteesThen(QObject* receiver,
                                   std::function<void(std::exception_ptr)> done) {
    if (codeGrantees_)
        return;
    if (codeGranteesAwaited_) {
        CodeGranteesWaiters& waiters = *codeGranteesAwaited_;
        // One entry for each receiver: a second request by the same one while the reading is out
        // is dropped with its `done`, and the first is answered.
        if (std::none_of(waiters.begin(), waiters.end(),
                         [&](const auto& waiter) { return waiter.first == receiver; }))
            waiters.push_back({receiver, std::move(done)});
        return;
    }
    if (!dbMain_.connected() || !trMain_.active())
        return;
    if (!codeGranteesQuery_)
        codeGranteesQuery_ = std::make_unique<db::Query>(dbMain_, trMain_);
    codeGranteesAwaited_ = std::make_shared<CodeGranteesWaiters>();
    codeGranteesAwaited_->push_back({receiver, std::move(done)});
    // Answered to each waiter still there: the application stands for them all.
    runOperation(
        QCoreApplication::instance(),
        [query = codeGranteesQuery_.get(), ods = ods_] {
            return editor::readCodeGrantees(*query, ods);
        },
        [this, awaited = std::weak_ptr<CodeGranteesWaiters>(codeGranteesAwaited_)](
            Outcome<std::vector<editor::Grantee>>& outcome) {
            // Locking keeps the waiters alive through the loop although the member is reset first.
            // A waiter that asks again from its answer after a failure therefore starts a new
            // reading and does not join this finished one.
            const std::shared_ptr<CodeGranteesWaiters> waiters = awaited.lock();
            if (!waiters)
                return; // dropped: an older connection's
            // The query stays until the disconnect: freeing it here would wait for the client
            // thread, busy maybe with another operation.
            codeGranteesAwaited_.reset();
            if (outcome.failure)
                noteFailure(outcome.failure);
            else if (!codeGrantees_)
                codeGrantees_ = std::move(*outcome.value);
            // The list outlives single receivers, so each is tested just before its answer; an
            // earlier answer may have destroyed a later waiter.
            for (auto& [waiter, answer] : *waiters)
                if (waiter)
                    answer(outcome.failure);
        });
}

// Resetting the shared list makes the answer's weak reference expire, so a reading that still ends
// is ignored. The query may go only after the wait, since the operation holds a plain pointer to
// it.
void Session::dropCodeGranteesReading() {
    if (codeGranteesAwaited_) {
        codeGranteesAwaited_.reset();
        dbMain_.awaitOperations(); // the operation may still use the query
    }
    codeGranteesQuery_.reset();
}

// Makes a text the current grantee for session and host alike, before its rights are read.
// readText_ stays empty until that reading succeeds, and the last grantee's role list is dropped.
editor::Grantee Session::chooseGrantee(const QString& userText,
                                       std::optional<editor::GranteeKind> kind) {
    readText_.reset();
    host_.setGranteeText(userText);
    const editor::Grantee chosen = granteeOf(userText, kind);
    host_.setGranteeKind(chosen.kind, chosen.sharedName);
    grantee_ = chosen;
    roles_.reset();
    return chosen;
}

void Session::readingEnded(const QString& userText, const std::exception_ptr& failure) {
    if (failure) // the rows show nobody's rights rather than the last's
        editor::clearPrivilegeDetails(rows_);
    rows_.refilter();
    if (failure)
        noteFailure(failure);
    else
        readText_ = userText;
}

// Reads all rights of a grantee by one of two ways, chosen by the ODS: one query by name, or the
// detail queries with the reach of roles. Both end in readingEnded and then `done`.
void Session::readPrivilegesThen(QObject* receiver, const QString& userText,
                                 std::optional<editor::GranteeKind> kind,
                                 std::function<void(std::exception_ptr)> done) {
    // Without a connection there is nothing to run on the client thread: the plain reading is made
    // here, and `done` is called before this returns.
    if (!dbMain_.connected()) {
        std::exception_ptr failure;
        try {
            readPrivileges(userText, kind);
        } catch (...) {
            failure = std::current_exception();
        }
        done(failure);
        return;
    }
    const editor::Grantee chosen = chooseGrantee(userText, kind);
    if (!editor::hasFirebird3Objects(ods_)) {
        runOperation(
            receiver,
            [this, name = chosen.name] {
                editor::openPrivileges(quPrivileges_, name);
                return true;
            },
            [this, userText, done = std::move(done)](Outcome<bool>& opened) {
                std::exception_ptr failure = opened.failure;
                if (!failure) {
                    try {
                        editor::applyPrivileges(rows_, quPrivileges_);
                    } catch (...) {
                        failure = std::current_exception();
                    }
                }
                readingEnded(userText, failure);
                done(failure);
            });
        return;
    }
    readDetailsThen(receiver, heldGrantee(), std::nullopt,
                    [this, userText, done = std::move(done)](std::exception_ptr failure) {
                        readingEnded(userText, failure);
                        done(failure);
                    });
}

// Opens the detail query on the client thread and applies its records in the answer. A `reach`
// handed in marks the second round, which is also the last.
void Session::readDetailsThen(QObject* receiver, const editor::Grantee& held,
                              std::optional<editor::RoleReach> reach,
                              std::function<void(std::exception_ptr)> done) {
    const bool again = reach.has_value();
    runOperation(
        receiver,
        [this, held, reach = std::move(reach)]() mutable {
            editor::RoleReach found = reach ? std::move(*reach) : reachOf(held);
            bindReach(quPrivilegeDetails_, detailSlots_, false, found);
            editor::openPrivilegeDetails(quPrivilegeDetails_, held);
            return found;
        },
        [this, receiver, held, again, done = std::move(done)](Outcome<editor::RoleReach>& outcome) {
            if (outcome.failure) {
                done(outcome.failure);
                return;
            }
            std::vector<editor::RoleMembership> roles;
            try {
                reach_ = std::move(*outcome.value);
                editor::applyPrivilegeDetails(rows_, quPrivilegeDetails_, held, &roles, reach_);
            } catch (...) {
                done(std::current_exception());
                return;
            }
            // The role list came with the rows: when it tells memberships of the grantee's
            // own that the graph did not know (another session's, committed since), the roles
            // that reach the grantee are found again, and read when they are others.
            if (!again && detailSlots_ > 0 && editor::takesRoleMembership(held.kind) &&
                roleGraph_.setMemberships(held, roles)) {
                editor::RoleReach other = roleGraph_.reach(held);
                // If the graph knew the grantee in role A only and the rows show B as well, the
                // reach gains B and the rows are read again with both. When the roles come out the
                // same, the rows already read are right.
                if (other.roles() != reach_.roles()) {
                    readDetailsThen(receiver, held, std::move(other), done);
                    return;
                }
                reach_ = std::move(other);
            }
            roles_ = std::move(roles);
            // Remembers how many statements had run at this reading; takeRoleMemberships compares
            // it to learn whether the list may be outdated.
            rolesExecuted_ = host_.executedCount();
            done({});
        });
}

// The same reading on the calling thread. The rows are filtered again also after a failure, and
// readText_ is set only at the end, so it names a grantee whose rights are really shown.
void Session::readPrivileges(const QString& userText, std::optional<editor::GranteeKind> kind) {
    const editor::Grantee chosen = chooseGrantee(userText, kind);
    try {
        if (editor::hasFirebird3Objects(ods_)) {
            std::vector<editor::RoleMembership> roles;
            const editor::Grantee held = heldGrantee();
            reach_ = reachOf(held);
            bindReach(quPrivilegeDetails_, detailSlots_, false, reach_);
            editor::readPrivilegeDetails(rows_, quPrivilegeDetails_, held, {}, &roles, reach_);
            // The role list came with the rows: when it tells memberships of the grantee's
            // own that the graph did not know (another session's, committed since), the roles
            // that reach the grantee are found again, and read when they are others.
            if (detailSlots_ > 0 && editor::takesRoleMembership(held.kind) &&
                roleGraph_.setMemberships(held, roles)) {
                editor::RoleReach reach = roleGraph_.reach(held);
                // Compared before reach_ is replaced: only other roles call for another reading,
                // while the new reach is kept either way.
                const bool others = reach.roles() != reach_.roles();
                reach_ = std::move(reach);
                if (others) {
                    bindReach(quPrivilegeDetails_, detailSlots_, false, reach_);
                    editor::readPrivilegeDetails(rows_, quPrivilegeDetails_, held, {}, &roles,
                                                 reach_);
                }
            }
            roles_ = std::move(roles);
            rolesExecuted_ = host_.executedCount();
        } else {
            editor::readPrivileges(rows_, quPrivileges_, chosen.name);
        }
    } catch (const std::exception& failure) {
        rows_.refilter();
        noteFailure(failure);
        throw;
    }
    rows_.refilter();
    readText_ = userText;
}

std::optional<std::vector<editor::RoleMembership>>
Session::takeRoleMemberships(const QString& grantee) {
    // exchange empties roles_ on every call, so the list is handed over once at most, and a call
    // for another grantee uses it up too. If 7 statements had run at the reading and 8 have now,
    // the list is refused.
    std::optional<std::vector<editor::RoleMembership>> roles = std::exchange(roles_, std::nullopt);
    if (!roles || grantee != grantee_.name || host_.executedCount() != rolesExecuted_)
        return std::nullopt;
    return roles;
}

namespace {

// The template's privileges through a query of its own on `database` and `transaction`.
std::vector<editor::HeldPrivilege> readTemplate(db::Database& database,
                                                db::Transaction& transaction, int dialect, int ods,
                                                const editor::Grantee& templateGrantee) {
    // A query of its own leaves the records and bindings of the rows' queries alone; its SQL is
    // replaced after the setup, which provides the fields.
    db::Query query(database, transaction);
    query.setDialect(dialect);
    editor::setUpObjectPrivilegesQuery(query, ods);
    query.sql() = editor::templatePrivilegesQueryText(ods);
    return editor::readHeldPrivileges(query, templateGrantee, ods);
}

// The failure of an all-or-none change, as the user reads it: naming the refused statement.
[[noreturn]] void throwCopyRefused(const QString& refused, const std::exception_ptr& failure) {
    try {
        // Error is caught before its base so that kind and codes live on in the new one; without
        // them a lost connection would no longer be recognised by whoever gets it.
        std::rethrow_exception(failure);
    } catch (const Error& error) {
        throw Error(editor::copyRefusedText(refused, messageOf(error)), error.kind(),
                    error.codes());
    } catch (const std::exception& error) {
        throw Error(editor::copyRefusedText(refused, messageOf(error)));
    }
}

} // namespace

QStringList Session::copyStatementsFrom(const QString& templateText,
                                        std::optional<editor::GranteeKind> templateKind) {
    const editor::Grantee grantee = host_.grantee();
    host_.granteeNameOf(templateText); // refused before anything is read
    const editor::Grantee templateGrantee = granteeOf(templateText, templateKind);
    return editor::copyStatements(
        rows_, readTemplate(dbMain_, trMain_, dialect_, ods_, templateGrantee), grantee, dialect_);
}

// The names are settled on the calling thread, and a refusal there calls `done` before this
// returns. Only the template's privileges are read in the operation; the statements are planned in
// the answer, where rows_ may be used.
void Session::copyStatementsFromThen(QObject* receiver, const QString& templateText,
                                     std::optional<editor::GranteeKind> templateKind,
                                     std::function<void(Outcome<QStringList>&)> done) {
    editor::Grantee grantee;
    editor::Grantee templateGrantee;
    try {
        grantee = host_.grantee();
        host_.granteeNameOf(templateText); // refused before anything is read
        templateGrantee = granteeOf(templateText, templateKind);
    } catch (...) {
        Outcome<QStringList> refused;
        refused.failure = std::current_exception();
        done(refused);
        return;
    }
    runOperation(
        receiver,
        [this, templateGrantee, dialect = dialect_, ods = ods_] {
            return readTemplate(dbMain_, trMain_, dialect, ods, templateGrantee);
        },
        [this, grantee, done = std::move(done)](Outcome<std::vector<editor::HeldPrivilege>>& read) {
            noteFailure(read.failure);
            Outcome<QStringList> planned;
            try {
                // get() throws the reading's failure inside this try, so a failed reading and a
                // failed plan reach `done` the same way.
                planned.value = editor::copyStatements(rows_, read.get(), grantee, dialect_);
            } catch (...) {
                planned.failure = std::current_exception();
            }
            done(planned);
        });
}

void Session::sendAllOrNone(const QStringList& statements) {
    QString refused;
    try {
        host_.execAllOrNone(statements, &refused);
    } catch (...) {
        throwCopyRefused(refused, std::current_exception());
    }
}

// Uses the host's statement on the client thread but leaves its bookkeeping to the answer. The
// whole list is reported as sent only when no step failed.
void Session::sendAllOrNoneThen(QObject* receiver, const QStringList& statements,
                                std::function<void(std::exception_ptr)> done) {
    // What the operation came to: the refused statement (empty when the failure was the
    // savepoint's) and its failure, none when all went through.
    struct Sent {
        QString refused;
        std::exception_ptr failure;
    };
    runOperation(
        receiver,
        [statement = &host_.statement(), dialect = host_.dialect(), statements,
         check = host_.accessCheck()] {
            // As StatementHost::execAllOrNone sends them: refused whole by the access check,
            // else inside a savepoint, rolled back to it when one is refused.
            using editor::StatementHost;
            Sent sent;
            if (check && !statements.isEmpty()) {
                try {
                    check(statements);
                } catch (...) {
                    sent.refused = statements.front();
                    sent.failure = std::current_exception();
                    return sent;
                }
            }
            try {
                StatementHost::execute(*statement, QStringLiteral("savepoint KESTREL_CHANGE"),
                                       dialect);
                for (const QString& sql : statements) {
                    // Set before the statement runs, so that the handler knows which one failed.
                    // For A, B, C with B refused it holds B, and the rollback to the savepoint
                    // undoes A as well.
                    sent.refused = sql;
                    StatementHost::execute(*statement, sql, dialect);
                }
                // Cleared so that a failure of the release is not blamed on the last statement.
                // ONLY releases this savepoint and leaves later ones.
                sent.refused.clear();
                StatementHost::execute(
                    *statement, QStringLiteral("release savepoint KESTREL_CHANGE only"), dialect);
            } catch (...) {
                sent.failure = std::current_exception();
                if (!sent.refused.isEmpty()) {
                    try {
                        StatementHost::execute(
                            *statement, QStringLiteral("rollback to savepoint KESTREL_CHANGE"),
                            dialect);
                    } catch (...) {
                    }
                }
            }
            return sent;
        },
        [this, statements, done = std::move(done)](Outcome<Sent>& outcome) {
            const Sent& sent = *outcome.value; // the work catches every failure
            if (!sent.failure) {
                host_.noteSent(statements);
                done({});
                return;
            }
            if (!sent.refused.isEmpty()) {
                try {
                    std::rethrow_exception(sent.failure);
                } catch (const std::exception& failure) {
                    host_.noteRefused(sent.refused, failure);
                } catch (...) {
                }
            }
            try {
                throwCopyRefused(sent.refused, sent.failure);
            } catch (...) {
                done(std::current_exception());
            }
        });
}

void Session::rereadRow(int index) {
    editor::readNow(rowReading(index));
}

// The grantee is fixed when the reading is made, while reach_ is looked up when each step runs.
// The two steps must therefore run with no change of grantee in between.
editor::RowReading Session::rowReading(int index) {
    const editor::Grantee held = heldGrantee();
    return twoStepReading(
        rows_, index,
        [this, held, index] {
            bindReach(quRowPrivileges_, rowSlots_, true, reach_);
            editor::openRowPrivilegeDetails(quRowPrivileges_, held, rows_.at(index));
        },
        [this, held, index] {
            editor::applyRowPrivilegeDetails(rows_, quRowPrivileges_, held, index, reach_);
        });
}

void Session::rereadAll(const std::function<void()>& pause) {
    if (!editor::hasFirebird3Objects(ods_) || !dbMain_.connected())
        return;
    try {
        // After a commit or rollback the graph counts as unread, so the reach is found anew before
        // the rows; otherwise the last one still holds.
        if (!roleGraphRead_)
            reach_ = reachOf(heldGrantee());
        bindReach(quPrivilegeDetails_, detailSlots_, false, reach_);
        editor::readPrivilegeDetails(rows_, quPrivilegeDetails_, heldGrantee(), pause, nullptr,
                                     reach_);
    } catch (const std::exception& failure) {
        noteFailure(failure);
        throw;
    }
}

// With nothing to read it calls `done` at once with no failure. Otherwise the operation may set
// reach_ and enlarge the query's slots, so nothing else may use them until the answer.
void Session::rereadAllThen(QObject* receiver, std::function<void(std::exception_ptr)> done) {
    if (!editor::hasFirebird3Objects(ods_) || !dbMain_.connected()) {
        done({});
        return;
    }
    const editor::Grantee held = heldGrantee();
    runOperation(
        receiver,
        [this, held] {
            if (!roleGraphRead_)
                reach_ = reachOf(held);
            bindReach(quPrivilegeDetails_, detailSlots_, false, reach_);
            editor::openPrivilegeDetails(quPrivilegeDetails_, held);
            return true;
        },
        [this, held, done = std::move(done)](Outcome<bool>& outcome) {
            std::exception_ptr failure = outcome.failure;
            if (!failure) {
                try {
                    editor::applyPrivilegeDetails(rows_, quPrivilegeDetails_, held, nullptr,
                                                  reach_);
                } catch (...) {
                    failure = std::current_exception();
                }
            }
            if (failure)
                noteFailure(failure);
            done(failure);
        });
}

namespace {

// The columns of `relation` (as its row holds the name), in their order.
QStringList readColumns(db::Database& database, db::Transaction& transaction, int dialect, int ods,
                        const QString& relation) {
    db::Query query(database, transaction);
    query.setDialect(dialect);
    query.sql() << QStringLiteral("select RDB$FIELD_NAME from RDB$RELATION_FIELDS")
                << QStringLiteral("where RDB$RELATION_NAME = :Relation")
                << QStringLiteral("order by RDB$FIELD_POSITION");
    query.addField(QStringLiteral("RDB$FIELD_NAME"), editor::nameFieldWidth(ods));
    // The name is bound as a parameter, so quotes or mixed case in it need no treatment.
    query.setParam(QStringLiteral("Relation"), relation);
    QStringList columns;
    for (query.open(); !query.eof(); query.next())
        columns << editor::withoutTrailingBlanks(query.field(QStringLiteral("RDB$FIELD_NAME")));
    query.close();
    return columns;
}

} // namespace

QStringList Session::columnsOf(int index) {
    return readColumns(dbMain_, trMain_, dialect_, ods_, rows_.at(index).laTableName.caption);
}

void Session::columnsOfThen(QObject* receiver, int index,
                            std::function<void(Outcome<QStringList>&)> done) {
    // The relation's name is copied from the row now; by the time the work runs, the index might
    // mean another row.
    runOperation(
        receiver,
        [this, dialect = dialect_, ods = ods_, relation = rows_.at(index).laTableName.caption] {
            return readColumns(dbMain_, trMain_, dialect, ods, relation);
        },
        [this, done = std::move(done)](Outcome<QStringList>& read) {
            noteFailure(read.failure);
            done(read);
        });
}

QString Session::readCurrentUser(int dialect, int ods) {
    db::Query query(dbMain_, trMain_);
    query.setDialect(dialect);
    query.sql() << QStringLiteral("select CURRENT_USER as LOGIN_NAME from RDB$DATABASE");
    query.addField(QStringLiteral("LOGIN_NAME"), editor::nameFieldWidth(ods));
    // RDB$DATABASE has exactly one record, so the field is read straight after opening, with no
    // loop.
    query.open();
    const QString name = editor::withoutTrailingBlanks(query.field(QStringLiteral("LOGIN_NAME")));
    query.close();
    return name;
}

// Each connection has its own try: a failing commit of the working one is reported, and the
// security connection is still closed. `report` can thus be called twice.
void Session::disconnectAll(const std::function<void(const std::exception&)>& report) {
    try {
        disconnectWorking();
    } catch (const std::exception& error) {
        report(error);
    }
    try {
        dbISC4_.setConnected(false);
    } catch (const std::exception& error) {
        report(error);
    }
}

} // namespace kestrel::session
