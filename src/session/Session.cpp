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

Session::Session()
    : trISC4(dbISC4), trMain(dbMain), quUsers(dbISC4, trISC4), quTables(dbMain, trMain),
      quProcs(dbMain, trMain), quPrivileges(dbMain, trMain), quPrivilegeDetails(dbMain, trMain),
      quRowPrivileges(dbMain, trMain), quGranteeRowPrivileges(dbMain, trMain),
      quRoleGraph(dbMain, trMain), sqExec(dbMain, trMain), host(sqExec), rows(host),
      trResend_(dbResend_), sqResend_(dbResend_, trResend_) {
    trMain.setReadCommitted(LockTimeoutSeconds);
    trResend_.setReadCommitted(LockTimeoutSeconds);
    quUsers.sql() = usersQueryText();
    quUsers.addField(QStringLiteral("USER_NAME"), 128);
    quTables.sql() = tablesQueryText();
    quProcs.sql() = proceduresQueryText();
    editor::setUpPrivilegesQuery(quPrivileges);
    // Read whole in one hand-over; an operation of the client thread then leaves every record
    // for the window's thread to apply (rereadAllThen).
    quPrivilegeDetails.setFetchWhole(true);
    quRowPrivileges.setFetchWhole(true);
    quGranteeRowPrivileges.setFetchWhole(true);
    setUpNameFields(editor::Firebird3Ods);
    host.setReread([this](int index) { return rowReading(index); });
    host.setAccessCheck([this](const QStringList& statements) {
        editor::checkAccessLists(dbMain, trMain, statements);
    });
    host.setListener([this](const QStringList& statements, const std::exception* failure) {
        if (!failure) {
            log.statementsDone(statements);
            return;
        }
        log.statementRefused(statements.front(), reasonOf(*failure));
        if (lostConnection(*failure))
            log.rolledBack(reasonOf(*failure));
        noteFailure(*failure);
    });
}

void Session::setUpNameFields(int odsMajor) {
    const int width = editor::nameFieldWidth(odsMajor);
    quTables.clearFields();
    quTables.addField(QStringLiteral("RDB$RELATION_NAME"), width);
    quProcs.clearFields();
    quProcs.addField(QStringLiteral("RDB$PROCEDURE_NAME"), width);
    detailSlots_ = rowSlots_ = editor::roleSlotsFor(odsMajor, 0);
    editor::setUpPrivilegeDetailsQuery(quPrivilegeDetails, odsMajor, false, detailSlots_);
    editor::setUpPrivilegeDetailsQuery(quRowPrivileges, odsMajor, true, rowSlots_);
    granteeRowSlots_ = rowSlots_;
    editor::setUpPrivilegeDetailsQuery(quGranteeRowPrivileges, odsMajor, true, granteeRowSlots_);
    editor::RoleGraph::setUpQuery(quRoleGraph, odsMajor);
}

void Session::bindReach(db::Query& query, int& roleSlots, bool oneObject,
                        const editor::RoleReach& reach) {
    if (roleSlots == 0)
        return; // the query finds the grantee's roles itself
    if (const int needed = editor::roleSlotsFor(ods_, reach.roles().size()); needed > roleSlots) {
        roleSlots = needed;
        editor::setUpPrivilegeDetailsQuery(query, ods_, oneObject, roleSlots);
    }
    editor::bindRoleSlots(query, reach.roles(), roleSlots);
}

const editor::RoleGraph& Session::roleGraph() {
    if (!roleGraphRead_) {
        roleGraph_.read(quRoleGraph);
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

editor::RowReading Session::rowDetailsReading(editor::RowList& list, const editor::Grantee& grantee,
                                              int index) {
    auto reach = std::make_shared<editor::RoleReach>();
    return twoStepReading(
        list, index,
        [this, &list, grantee, index, reach] {
            *reach = roleGraph().reach(grantee);
            quGranteeRowPrivileges.setDialect(dialect_);
            bindReach(quGranteeRowPrivileges, granteeRowSlots_, true, *reach);
            editor::openRowPrivilegeDetails(quGranteeRowPrivileges, grantee, list.at(index));
        },
        [this, &list, grantee, index, reach] {
            editor::applyRowPrivilegeDetails(list, quGranteeRowPrivileges, grantee, index, *reach);
        });
}

editor::RowReading Session::twoStepReading(editor::RowList& list, int index,
                                           std::function<void()> open,
                                           std::function<void()> apply) {
    if (!editor::hasFirebird3Objects(ods_) || !dbMain.connected() || index < 0 ||
        index >= list.count())
        return {};
    auto failure = std::make_shared<std::exception_ptr>();
    const std::weak_ptr<const char> alive = list.lifetime();
    return {[open = std::move(open), failure] {
                try {
                    open();
                } catch (...) {
                    *failure = std::current_exception();
                }
            },
            [this, apply = std::move(apply), failure, alive] {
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

QString Session::heldName(const QString& grantee) const {
    // A name of more characters than the names, but no more bytes than the query's marker
    // takes, matches nothing; bound as it is, a server of ODS 13 would refuse the whole reading
    // ("string right truncation"). No record names the empty name. A longer value is still
    // refused by the query itself, with its length.
    const int characters = maxUserNameLength(ods_);
    const int markerBytes =
        characters * (ods_ >= editor::Firebird4Ods ? 4 : 3); // UTF8, UNICODE_FSS
    const bool longer = grantee.toUcs4().size() > characters;
    return longer && grantee.toUtf8().size() <= markerBytes ? QString() : grantee;
}

editor::Grantee Session::heldGrantee() const {
    editor::Grantee held = grantee_;
    held.name = heldName(grantee_.name);
    return held;
}

void Session::noteFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        noteFailure(error);
    } catch (...) {
    }
}

void Session::noteServerStopped(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        if (kindOf(error) == Error::Kind::ServerStopped)
            noteFailure(error);
    } catch (...) {
    }
}

void Session::noteFailure(const std::exception& failure) {
    if (kindOf(failure) == Error::Kind::ServerStopped && !serverStopped_) {
        serverStopped_ = true;
        if (const auto* error = dynamic_cast<const Error*>(&failure))
            stoppedBy_ = std::make_exception_ptr(*error);
        // Lost now, not at the next commit: told once, never offered for sending again.
        if (!host.sent().isEmpty()) {
            lost_ = host.sent();
            host.forgetSent();
        }
    }
    if (!lostConnection(failure) || std::exchange(connectionLost_, true))
        return;
    if (connectionLostHandler_)
        connectionLostHandler_();
}

Session::~Session() {
    dropCodeGranteesReading();
    // An operation still out works on the connections and queries of this session.
    db::waitForClientThread();
    rows.clear();
}

void Session::forgetConnection() {
    rows.clear();
    roles_.reset();
    roleGraph_.clear();
    roleGraphRead_ = false;
    reach_ = {};
    readText_.reset();
    host.setGranteeText(QString());
    host.setGranteeKind(editor::GranteeKind::User, false);
    grantee_ = {};
}

void Session::disconnect() {
    forgetConnection();
    if (dbISC4.connected())
        dbISC4.setConnected(false);
    disconnectWorking();
}

void Session::disconnectThen(QObject* receiver, std::function<void(std::exception_ptr)> done) {
    forgetConnection();
    // The reading out runs before the detach on the client thread; its answer goes nowhere.
    codeGranteesAwaited_.reset();
    lost_.clear();
    const bool working = dbMain.connected();
    runOperation(
        receiver,
        [this, working] {
            if (dbISC4.connected())
                dbISC4.setConnected(false);
            std::exception_ptr refused; // the working connection's commit
            if (working) {
                try {
                    dbMain.setConnected(false);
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
                const QStringList work = host.sent();
                host.forgetSent();
                if (const std::exception_ptr refused = *outcome.value) {
                    lost_ = work;
                    logRolledBack(log, refused);
                    noteServerStopped(refused);
                    done(refused);
                    return;
                }
                log.committed();
            }
            done({});
        });
}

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
    if (dbMain.connected())
        commitAndLog(host, log, lost_, [this] { dbMain.setConnected(false); });
}

void Session::commitWork() {
    roleGraphRead_ = false; // also what other sessions committed meanwhile
    commitAndLog(host, log, lost_, [this] { trMain.commit(); });
    trMain.setActive(true);
}

void Session::rollbackWork() {
    lost_.clear();
    roles_.reset();
    roleGraphRead_ = false;
    host.forgetSent();
    try {
        trMain.rollback();
    } catch (const std::exception& failure) {
        log.rolledBack(reasonOf(failure));
        throw;
    }
    log.rolledBack();
    trMain.setActive(true);
}

void Session::commitWorkThen(QObject* receiver, std::function<void(std::exception_ptr)> done) {
    roleGraphRead_ = false; // also what other sessions committed meanwhile
    lost_.clear();
    const QStringList work = host.sent();
    host.forgetSent();
    runOperation(
        receiver,
        [this] {
            trMain.commit();
            trMain.setActive(true);
            return true;
        },
        [this, work, done = std::move(done)](Outcome<bool>& outcome) {
            if (outcome.failure) {
                lost_ = work;
                logRolledBack(log, outcome.failure);
                noteServerStopped(outcome.failure);
            } else {
                log.committed();
            }
            done(outcome.failure);
        });
}

void Session::rollbackWorkThen(QObject* receiver, std::function<void(std::exception_ptr)> done) {
    lost_.clear();
    roles_.reset();
    roleGraphRead_ = false;
    host.forgetSent();
    runOperation(
        receiver,
        [this] {
            trMain.rollback();
            trMain.setActive(true);
            return true;
        },
        [this, done = std::move(done)](Outcome<bool>& outcome) {
            logRolledBack(log, outcome.failure);
            done(outcome.failure);
        });
}

void Session::beginWork() {
    if (!trMain.active())
        trMain.setActive(true);
}

Session::Resent Session::resendOn(const QStringList& statements, int dialect,
                                  const ConnectionParameters& to,
                                  const std::shared_ptr<const Attempt>& attempt) {
    Resent resent;
    try {
        sqResend_.setDialect(dialect);
        attach(dbResend_, to, to.databasePath);
        resent.attached = true;
        trResend_.setActive(true);
        for (const QString& sql : statements) {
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
            ++resent.done;
        }
        trResend_.commit();
        resent.committed = true;
        dbResend_.setConnected(false);
    } catch (...) {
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

void Session::applyResend(const QStringList& statements, const Resent& resent) {
    for (int i = 0; i < resent.done; ++i)
        log.statementDone(statements[i]);
    if (resent.committed) {
        log.committed();
        return;
    }
    if (!resent.failure || !resent.attached) // a failed attach sent nothing
        return;
    try {
        std::rethrow_exception(resent.failure);
    } catch (const std::exception& failure) {
        if (resent.refused)
            log.statementRefused(statements[resent.done], reasonOf(failure));
        log.rolledBack(reasonOf(failure));
    } catch (...) {
        log.rolledBack();
    }
}

void Session::resend(const QStringList& statements) {
    const Resent resent = resendOn(statements, dialect_, last_, nullptr);
    applyResend(statements, resent);
    if (resent.failure)
        std::rethrow_exception(resent.failure);
}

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
            if (attempt.expired())
                return; // dropped at the program's end
            attempt_.reset();
            const Resent& resent = outcome.get();
            applyResend(statements, resent);
            done(resent.failure);
        });
}

void Session::cancelConnection(bool drop) {
    if (attempt_)
        attempt_->cancelled = true;
    for (const db::Database* database : {&dbISC4, &dbMain, &dbResend_})
        database->cancelOperation(drop);
}

void Session::saveConnection(settings::RegistryStore& store) const {
    settings::saveConnectionSettings(
        store, {last_.securityPath, last_.databasePath, last_.login, {}, {}, {}});
}

ConnectionRead Session::connect(const ConnectionParameters& parameters,
                                settings::RegistryStore& store, const QString& firstUser,
                                int rowWidth) {
    beginConnection(parameters);
    ConnectionRead read;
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

void Session::connectThen(QObject* receiver, const ConnectionParameters& parameters, int rowWidth,
                          std::function<void(const QString&)> stepStarted,
                          std::function<void(Outcome<ConnectionRead>&)> done) {
    beginConnection(parameters);
    attempt_ = std::make_shared<Attempt>();
    const QPointer<QObject> guard(receiver);
    runOperation(
        receiver,
        [this, parameters, guard, stepStarted, attempt = std::shared_ptr<const Attempt>(attempt_)] {
            Outcome<ConnectionRead> read;
            read.value.emplace();
            try {
                readConnection(
                    parameters,
                    [guard, stepStarted](const QString& text) {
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
                           abandonConnectionThen(guard, [done, failure] { done(failure); });
                       });
}

void Session::abandonConnectionThen(QObject* receiver, std::function<void()> done) {
    dropCodeGranteesReading();
    rows.clear();
    db::runOnClientThread([this, guard = QPointer<QObject>(receiver), hasReceiver = bool(receiver),
                           done = std::move(done)] {
        abandonConnection();
        if (hasReceiver)
            deliverTo(guard, done);
    });
}

void Session::abandon() noexcept {
    dropCodeGranteesReading();
    rows.clear();
    abandonConnection();
}

void Session::abandonConnection() noexcept {
    try {
        if (trMain.active())
            trMain.rollback();
    } catch (const std::exception&) {
    }
    for (db::Database* database : {&dbISC4, &dbMain}) {
        try {
            database->setConnected(false);
        } catch (const std::exception&) {
        }
    }
}

void Session::readConnection(const ConnectionParameters& parameters,
                             const std::function<void(const QString&)>& stepStarted,
                             const std::shared_ptr<const Attempt>& attempt, ConnectionRead& read) {
    const auto cancelled = [&attempt] {
        if (attempt && attempt->cancelled)
            throw Error(QCoreApplication::translate("Database", "Соединение отменено"),
                        Error::Kind::Cancelled);
    };
    try {
        const bool usersFromServer = parameters.securityPath.isEmpty();
        if (!usersFromServer) {
            cancelled();
            attach(dbISC4, parameters, parameters.securityPath);
            read.userNameLimit = maxUserNameLength(dbISC4.odsMajorVersion());
            std::vector<editor::Grantee> users;
            quUsers.open();
            while (!quUsers.eof()) {
                const QString name = quUsers.field(QStringLiteral("USER_NAME"));
                if (name.size() > read.userNameLimit)
                    read.skippedUsers << name;
                else
                    users.push_back(editor::Grantee{name});
                quUsers.next();
            }
            quUsers.close();
            dbISC4.setConnected(false);
            read.listed = std::move(users);
            read.listRead = true;
        }

        if (stepStarted)
            stepStarted(QCoreApplication::translate("Session", "Соединение с рабочей базой..."));
        cancelled();
        attach(dbMain, parameters, parameters.databasePath);
        trMain.setActive(true);
        read.dialect = dbMain.sqlDialect();
        read.ods = dbMain.odsMajorVersion();
        const int dialect = read.dialect;
        const int ods = read.ods;
        setUpNameFields(ods);
        const bool firebird3 = editor::hasFirebird3Objects(ods);
        for (db::Query* query : {&quTables, &quProcs, &quPrivileges, &quPrivilegeDetails,
                                 &quRowPrivileges, &quRoleGraph})
            query->setDialect(dialect);
        if (firebird3)
            read.currentUser = readCurrentUser(dialect, ods);
        if (usersFromServer) {
            read.grantees = editor::readGrantees(dbMain, trMain);
            read.listed = read.grantees;
            read.listRead = true;
        } else {
            // The users came from the security database: the roles say which names are roles.
            db::Query roles(dbMain, trMain);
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
        quProcs.sql() = editor::rowProceduresQueryText(ods);
        readObjects(quTables, QStringLiteral("RDB$RELATION_NAME"), editor::ObjectKind::TableOrView);
        readObjects(quProcs, QStringLiteral("RDB$PROCEDURE_NAME"), editor::ObjectKind::Procedure);
        for (const editor::ObjectListQuery& list : editor::firebird3ObjectQueries(ods)) {
            db::Query query(dbMain, trMain);
            query.setDialect(dialect);
            query.sql() = list.sql;
            query.addField(list.column, editor::nameFieldWidth(ods));
            readObjects(query, list.column, list.kind);
        }
        for (const QString& caption : editor::ddlPrivilegeCaptions(ods))
            read.objects.push_back({editor::ObjectKind::Ddl, caption});
        // Prepared now, with the connection's other round trips: a click's statement and the
        // reading of its row are then two.
        if (firebird3)
            quRowPrivileges.prepare();
    } catch (...) {
        abandonConnection();
        throw;
    }
}

void Session::beginConnection(const ConnectionParameters& parameters) {
    skippedUsers_.clear();
    grantees_.clear();
    codeGrantees_.reset();
    connectionLost_ = false;
    serverStopped_ = false;
    stoppedBy_ = nullptr;
    last_ = parameters;
    host.forgetSent();
}

void Session::takeConnection(const ConnectionParameters& parameters, const ConnectionRead& read,
                             int rowWidth) {
    skippedUsers_ = read.skippedUsers;
    grantees_ = read.grantees;
    userNameLimit_ = read.userNameLimit;
    dialect_ = read.dialect;
    ods_ = read.ods;
    log.setConnection(parameters.databasePath, parameters.login, dialect_);
    host.setDialect(dialect_);
    host.setCurrentUser(read.currentUser);
    QSet<QString> serverNames;
    if (parameters.securityPath.isEmpty())
        for (const editor::Grantee& grantee : grantees_)
            serverNames.insert(grantee.name);
    host.setServerNames(serverNames);
    for (const ConnectionRead::Object& object : read.objects)
        rows.add(object.kind, object.name, rowWidth);
}

editor::Grantee Session::granteeOf(const QString& userText,
                                   std::optional<editor::GranteeKind> kind) const {
    QString name = userText;
    try {
        name = host.granteeNameOf(userText);
    } catch (const Error&) {
        // No statement can name it (dialect 1): the rows show what the text itself holds.
    }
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
        const bool shared =
            (*kind == editor::GranteeKind::User || *kind == editor::GranteeKind::Role) &&
            std::any_of(found.begin(), found.end(), [](const editor::Grantee& g) {
                return g.kind == editor::GranteeKind::User || g.kind == editor::GranteeKind::Role;
            });
        return {name, *kind, shared};
    }
    if (found.empty() && codeGrantees_)
        found = sameName(*codeGrantees_);
    if (found.empty())
        return editor::Grantee{name};
    return editor::granteeNamed(found, name);
}

const std::vector<editor::Grantee>& Session::codeGrantees() {
    if (!codeGrantees_) {
        if (!dbMain.connected())
            return grantees_; // nothing of a connection: none but what was listed (empty)
        codeGrantees_ = editor::readCodeGrantees(dbMain, trMain);
    }
    return *codeGrantees_;
}

void Session::readCodeGranteesThen(QObject* receiver,
                                   std::function<void(std::exception_ptr)> done) {
    if (codeGrantees_ || codeGranteesAwaited_ || !dbMain.connected() || !trMain.active())
        return;
    if (!codeGranteesQuery_)
        codeGranteesQuery_ = std::make_unique<db::Query>(dbMain, trMain);
    codeGranteesAwaited_ = std::make_shared<const bool>(true);
    runOperation(
        receiver,
        [query = codeGranteesQuery_.get(), ods = ods_] {
            return editor::readCodeGrantees(*query, ods);
        },
        [this, awaited = std::weak_ptr<const bool>(codeGranteesAwaited_),
         done = std::move(done)](Outcome<std::vector<editor::Grantee>>& outcome) {
            if (awaited.expired())
                return; // dropped: an older connection's
            // The query stays until the disconnect: freeing it here would wait for the client
            // thread, busy maybe with another operation.
            codeGranteesAwaited_.reset();
            if (outcome.failure)
                noteFailure(outcome.failure);
            else if (!codeGrantees_)
                codeGrantees_ = std::move(*outcome.value);
            done(outcome.failure);
        });
}

void Session::dropCodeGranteesReading() {
    if (codeGranteesAwaited_) {
        codeGranteesAwaited_.reset();
        dbMain.awaitOperations(); // the operation may still use the query
    }
    codeGranteesQuery_.reset();
}

editor::Grantee Session::chooseGrantee(const QString& userText,
                                       std::optional<editor::GranteeKind> kind) {
    readText_.reset();
    host.setGranteeText(userText);
    const editor::Grantee chosen = granteeOf(userText, kind);
    host.setGranteeKind(chosen.kind, chosen.sharedName);
    grantee_ = chosen;
    roles_.reset();
    return chosen;
}

void Session::readPrivilegesThen(QObject* receiver, const QString& userText,
                                 std::optional<editor::GranteeKind> kind,
                                 std::function<void(std::exception_ptr)> done) {
    if (!editor::hasFirebird3Objects(ods_)) {
        std::exception_ptr failure;
        try {
            readPrivileges(userText, kind);
        } catch (...) {
            failure = std::current_exception();
        }
        done(failure);
        return;
    }
    chooseGrantee(userText, kind);
    readDetailsThen(receiver, heldGrantee(), std::nullopt,
                    [this, userText, done = std::move(done)](std::exception_ptr failure) {
                        if (failure) // the rows show nobody's rights rather than the last's
                            editor::clearPrivilegeDetails(rows);
                        rows.refilter();
                        if (failure)
                            noteFailure(failure);
                        else
                            readText_ = userText;
                        done(failure);
                    });
}

void Session::readDetailsThen(QObject* receiver, const editor::Grantee& held,
                              std::optional<editor::RoleReach> reach,
                              std::function<void(std::exception_ptr)> done) {
    const bool again = reach.has_value();
    runOperation(
        receiver,
        [this, held, reach = std::move(reach)]() mutable {
            editor::RoleReach found = reach ? std::move(*reach) : reachOf(held);
            bindReach(quPrivilegeDetails, detailSlots_, false, found);
            editor::openPrivilegeDetails(quPrivilegeDetails, held);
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
                editor::applyPrivilegeDetails(rows, quPrivilegeDetails, held, &roles, reach_);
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
                if (other.roles() != reach_.roles()) {
                    readDetailsThen(receiver, held, std::move(other), done);
                    return;
                }
                reach_ = std::move(other);
            }
            roles_ = std::move(roles);
            rolesExecuted_ = host.executedCount();
            done({});
        });
}

void Session::readPrivileges(const QString& userText, std::optional<editor::GranteeKind> kind) {
    const editor::Grantee chosen = chooseGrantee(userText, kind);
    try {
        if (editor::hasFirebird3Objects(ods_)) {
            std::vector<editor::RoleMembership> roles;
            const editor::Grantee held = heldGrantee();
            reach_ = reachOf(held);
            bindReach(quPrivilegeDetails, detailSlots_, false, reach_);
            editor::readPrivilegeDetails(rows, quPrivilegeDetails, held, {}, &roles, reach_);
            // The role list came with the rows: when it tells memberships of the grantee's
            // own that the graph did not know (another session's, committed since), the roles
            // that reach the grantee are found again, and read when they are others.
            if (detailSlots_ > 0 && editor::takesRoleMembership(held.kind) &&
                roleGraph_.setMemberships(held, roles)) {
                editor::RoleReach reach = roleGraph_.reach(held);
                const bool others = reach.roles() != reach_.roles();
                reach_ = std::move(reach);
                if (others) {
                    bindReach(quPrivilegeDetails, detailSlots_, false, reach_);
                    editor::readPrivilegeDetails(rows, quPrivilegeDetails, held, {}, &roles,
                                                 reach_);
                }
            }
            roles_ = std::move(roles);
            rolesExecuted_ = host.executedCount();
        } else {
            editor::readPrivileges(rows, quPrivileges, chosen.name);
        }
    } catch (const std::exception& failure) {
        rows.refilter();
        noteFailure(failure);
        throw;
    }
    rows.refilter();
    readText_ = userText;
}

std::optional<std::vector<editor::RoleMembership>>
Session::takeRoleMemberships(const QString& grantee) {
    std::optional<std::vector<editor::RoleMembership>> roles = std::exchange(roles_, std::nullopt);
    if (!roles || grantee != grantee_.name || host.executedCount() != rolesExecuted_)
        return std::nullopt;
    return roles;
}

QStringList Session::copyStatementsFrom(const QString& templateText,
                                        std::optional<editor::GranteeKind> templateKind) {
    const editor::Grantee grantee = host.grantee();
    host.granteeNameOf(templateText); // refused before anything is read
    const editor::Grantee templateGrantee = granteeOf(templateText, templateKind);
    db::Query query(dbMain, trMain);
    query.setDialect(dialect_);
    editor::setUpObjectPrivilegesQuery(query, ods_);
    query.sql() = editor::templatePrivilegesQueryText(ods_);
    return editor::copyStatements(rows, editor::readHeldPrivileges(query, templateGrantee, ods_),
                                  grantee, dialect_);
}

void Session::sendAllOrNone(const QStringList& statements) {
    QString refused;
    try {
        host.execAllOrNone(statements, &refused);
    } catch (const Error& failure) {
        throw Error(editor::copyRefusedText(refused, messageOf(failure)), failure.kind(),
                    failure.codes());
    } catch (const std::exception& failure) {
        throw Error(editor::copyRefusedText(refused, messageOf(failure)));
    }
}

void Session::rereadRow(int index) {
    editor::readNow(rowReading(index));
}

editor::RowReading Session::rowReading(int index) {
    const editor::Grantee held = heldGrantee();
    return twoStepReading(
        rows, index,
        [this, held, index] {
            bindReach(quRowPrivileges, rowSlots_, true, reach_);
            editor::openRowPrivilegeDetails(quRowPrivileges, held, rows.at(index));
        },
        [this, held, index] {
            editor::applyRowPrivilegeDetails(rows, quRowPrivileges, held, index, reach_);
        });
}

void Session::rereadAll(const std::function<void()>& pause) {
    if (!editor::hasFirebird3Objects(ods_) || !dbMain.connected())
        return;
    try {
        if (!roleGraphRead_)
            reach_ = reachOf(heldGrantee());
        bindReach(quPrivilegeDetails, detailSlots_, false, reach_);
        editor::readPrivilegeDetails(rows, quPrivilegeDetails, heldGrantee(), pause, nullptr,
                                     reach_);
    } catch (const std::exception& failure) {
        noteFailure(failure);
        throw;
    }
}

void Session::rereadAllThen(QObject* receiver, std::function<void(std::exception_ptr)> done) {
    if (!editor::hasFirebird3Objects(ods_) || !dbMain.connected()) {
        done({});
        return;
    }
    const editor::Grantee held = heldGrantee();
    runOperation(
        receiver,
        [this, held] {
            if (!roleGraphRead_)
                reach_ = reachOf(held);
            bindReach(quPrivilegeDetails, detailSlots_, false, reach_);
            editor::openPrivilegeDetails(quPrivilegeDetails, held);
            return true;
        },
        [this, held, done = std::move(done)](Outcome<bool>& outcome) {
            std::exception_ptr failure = outcome.failure;
            if (!failure) {
                try {
                    editor::applyPrivilegeDetails(rows, quPrivilegeDetails, held, nullptr, reach_);
                } catch (...) {
                    failure = std::current_exception();
                }
            }
            if (failure)
                noteFailure(failure);
            done(failure);
        });
}

QStringList Session::columnsOf(int index) {
    db::Query query(dbMain, trMain);
    query.setDialect(dialect_);
    query.sql() << QStringLiteral("select RDB$FIELD_NAME from RDB$RELATION_FIELDS")
                << QStringLiteral("where RDB$RELATION_NAME = :Relation")
                << QStringLiteral("order by RDB$FIELD_POSITION");
    query.addField(QStringLiteral("RDB$FIELD_NAME"), editor::nameFieldWidth(ods_));
    query.setParam(QStringLiteral("Relation"), rows.at(index).laTableName.caption);
    QStringList columns;
    for (query.open(); !query.eof(); query.next())
        columns << editor::withoutTrailingBlanks(query.field(QStringLiteral("RDB$FIELD_NAME")));
    query.close();
    return columns;
}

QString Session::readCurrentUser(int dialect, int ods) {
    db::Query query(dbMain, trMain);
    query.setDialect(dialect);
    query.sql() << QStringLiteral("select CURRENT_USER as LOGIN_NAME from RDB$DATABASE");
    query.addField(QStringLiteral("LOGIN_NAME"), editor::nameFieldWidth(ods));
    query.open();
    const QString name = editor::withoutTrailingBlanks(query.field(QStringLiteral("LOGIN_NAME")));
    query.close();
    return name;
}

void Session::disconnectAll(const std::function<void(const std::exception&)>& report) {
    try {
        disconnectWorking();
    } catch (const std::exception& error) {
        report(error);
    }
    try {
        dbISC4.setConnected(false);
    } catch (const std::exception& error) {
        report(error);
    }
}

} // namespace kestrel::session
