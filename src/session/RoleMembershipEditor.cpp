/*
 * Reads and changes the role memberships of one grantee, either at once or split between the
 * client library's thread and the receiver's. A reading begins in start(), which settles the
 * subject, then takes the role list from the session or runs query(), and ends in apply(), which
 * sets subject, grantee and roles together. A change sends its statement and then goes through the
 * same reading. In the asynchronous forms the thread's work uses captured copies and pointers, and
 * the members change only in the answer.
 */
#include "session/RoleMembershipEditor.h"

#include "core/Error.h"
#include "editor/StatementHost.h"
#include "session/Operation.h"
#include "session/Session.h"

#include <algorithm>

namespace kestrel::session {

namespace {

// What a membership change's operation came to: the statement's refusal (none when it went
// through), and the memberships read after it or that reading's failure.
struct ChangeRead {
    std::exception_ptr refused;
    std::optional<std::vector<editor::RoleMembership>> roles;
    // Set exactly when `roles` is empty: the work fills one or the other, whatever became of the
    // statement.
    std::exception_ptr readFailure;
};

} // namespace

void RoleMembershipEditor::clear() {
    subject_ = Subject::None;
    grantee_.clear();
    granteeOf_ = {};
    reason_.clear();
    roles_.clear();
}

// Clears first, so an early return leaves only what its own path set. When a grantee is returned,
// the subject is still None and stays so until apply().
std::optional<editor::Grantee> RoleMembershipEditor::start(const QString& userText) {
    clear();
    if (!session_.dbMain().connected())
        return std::nullopt;
    try {
        // Called for its refusal alone: the name it returns is dropped, and an Error's text
        // becomes reason().
        session_.host().granteeNameOf(userText);
    } catch (const Error& error) {
        subject_ = Subject::Unnamed;
        reason_ = error.message();
        return std::nullopt;
    }
    // For the text the rows were read with, the session's grantee keeps the kind chosen then;
    // granteeOf finds a kind from the name alone, which can be another when several kinds share
    // the name.
    const editor::Grantee grantee =
        userText == session_.granteeText() ? session_.grantee() : session_.granteeOf(userText);
    if (!editor::takesRoleMembership(grantee.kind)) {
        subject_ = Subject::Code;
        grantee_ = grantee.name;
        granteeOf_ = grantee;
        return std::nullopt;
    }
    return grantee;
}

void RoleMembershipEditor::read(const QString& userText) {
    if (const std::optional<editor::Grantee> grantee = start(userText))
        readGrantee(*grantee);
}

bool RoleMembershipEditor::readThen(QObject* receiver, const QString& userText,
                                    std::function<void(std::exception_ptr)> done) {
    const std::optional<editor::Grantee> grantee = start(userText);
    if (!grantee)
        return false;
    if (std::optional<std::vector<editor::RoleMembership>> roles = takeRoles(*grantee)) {
        apply(*grantee, std::move(*roles));
        return false;
    }
    // query() runs here, before the operation starts, because it may replace query_; the work gets
    // only the pointer and its own copy of the grantee.
    runOperation(
        receiver,
        [query = &query(), grantee = *grantee] {
            return editor::readRoleMemberships(*query, grantee);
        },
        [this, grantee = *grantee,
         done = std::move(done)](Outcome<std::vector<editor::RoleMembership>>& read) {
            if (read.failure) {
                session_.noteFailure(read.failure);
                clear();
                done(read.failure);
                return;
            }
            apply(grantee, std::move(*read.value));
            done({});
        });
    return true;
}

// apply() is reached only once the list is there, so a throwing reading leaves the members as they
// were. change() relies on this after a refused statement.
void RoleMembershipEditor::readGrantee(const editor::Grantee& granteeOf) {
    std::optional<std::vector<editor::RoleMembership>> roles = takeRoles(granteeOf);
    apply(granteeOf, roles ? std::move(*roles) : editor::readRoleMemberships(query(), granteeOf));
}

void RoleMembershipEditor::apply(const editor::Grantee& granteeOf,
                                 std::vector<editor::RoleMembership> roles) {
    const QString& grantee = granteeOf.name;
    const bool isRole = granteeOf.kind == editor::GranteeKind::Role;
    grantee_ = grantee;
    granteeOf_ = granteeOf;
    // Up to ODS 12 a role ends as Subject Role with no list, even when one was handed in.
    if (isRole && !rolesForRoles()) {
        subject_ = Subject::Role;
        roles_.clear();
        return;
    }
    if (isRole) // no role is granted to itself
        roles.erase(
            std::remove_if(roles.begin(), roles.end(),
                           [&](const editor::RoleMembership& r) { return r.role == grantee; }),
            roles.end());
    subject_ = Subject::Grantee;
    roles_ = std::move(roles);
}

// Compares the kind here, while the session compares the name: both are needed, since a user and a
// role can have the same name.
std::optional<std::vector<editor::RoleMembership>>
RoleMembershipEditor::takeRoles(const editor::Grantee& grantee) {
    if (grantee.kind != session_.grantee().kind)
        return std::nullopt;
    return session_.takeRoleMemberships(grantee.name);
}

// Keyed by dialect and ODS together: going from {3, 12} to {3, 13} makes a new query, while a
// second reading with {3, 13} uses the one at hand.
db::Query& RoleMembershipEditor::query() {
    const std::pair<int, int> wanted{session_.dialect(), session_.odsMajorVersion()};
    if (!query_ || queryFor_ != wanted) {
        query_ = std::make_unique<db::Query>(session_.dbMain(), session_.trMain());
        editor::setUpRoleMembershipsQuery(*query_, wanted.first, wanted.second);
        queryFor_ = wanted;
    }
    return *query_;
}

void RoleMembershipEditor::setMember(int index, bool member) {
    // at() throws std::out_of_range for an index past the end, and for a negative one too, which
    // becomes a huge size_t.
    const editor::RoleMembership& role = roles_.at(size_t(index));
    if (role.member == member)
        return;
    // The statement's text is complete before change() starts, as `role` refers into roles_, which
    // the new reading replaces.
    change(editor::roleMembershipStatement(member, role.role, granteeOf_, session_.dialect()));
}

bool RoleMembershipEditor::setMemberThen(QObject* receiver, int index, bool member,
                                         std::function<void(std::exception_ptr)> done) {
    const editor::RoleMembership& role = roles_.at(size_t(index));
    if (role.member == member)
        return false;
    changeThen(receiver,
               editor::roleMembershipStatement(member, role.role, granteeOf_, session_.dialect()),
               std::move(done));
    return true;
}

bool RoleMembershipEditor::rolesForRoles() const {
    return session_.odsMajorVersion() >= editor::Firebird4Ods;
}

bool RoleMembershipEditor::defaultRoles() const {
    return session_.odsMajorVersion() >= editor::Firebird4Ods;
}

void RoleMembershipEditor::setDefault(int index, bool makeDefault) {
    const editor::RoleMembership& role = roles_.at(size_t(index));
    if (role.defaultRole == makeDefault || !role.member || !defaultRoles())
        return;
    change(editor::defaultRoleStatement(makeDefault, role.role, granteeOf_, session_.dialect()));
}

bool RoleMembershipEditor::setDefaultThen(QObject* receiver, int index, bool makeDefault,
                                          std::function<void(std::exception_ptr)> done) {
    const editor::RoleMembership& role = roles_.at(size_t(index));
    if (role.defaultRole == makeDefault || !role.member || !defaultRoles())
        return false;
    changeThen(receiver,
               editor::defaultRoleStatement(makeDefault, role.role, granteeOf_, session_.dialect()),
               std::move(done));
    return true;
}

void RoleMembershipEditor::change(const QString& sql) {
    // A copy, because apply() and clear() both overwrite granteeOf_ while the grantee is still
    // needed.
    const editor::Grantee grantee = granteeOf_;
    session_.noteMembershipsChanged();
    try {
        session_.host().execStatement(sql);
    } catch (...) {
        try {
            readGrantee(grantee);
        } catch (const std::exception&) {
            // The reading failed too: roles() keeps what was shown before the change.
        }
        throw;
    }
    try {
        readGrantee(grantee);
    } catch (...) {
        clear(); // the change went through: what was shown before is no longer so
        throw;
    }
}

void RoleMembershipEditor::changeThen(QObject* receiver, const QString& sql,
                                      std::function<void(std::exception_ptr)> done) {
    const editor::Grantee grantee = granteeOf_;
    session_.noteMembershipsChanged();
    editor::StatementHost& host = session_.host();
    // The statement and the reading catch their failures separately, so a refused statement is
    // still followed by a reading and neither failure hides the other.
    runOperation(
        receiver,
        [statement = &host.statement(), dialect = host.dialect(), query = &query(), sql, grantee] {
            ChangeRead outcome;
            try {
                editor::StatementHost::execute(*statement, sql, dialect);
            } catch (...) {
                outcome.refused = std::current_exception();
            }
            try {
                outcome.roles = editor::readRoleMemberships(*query, grantee);
            } catch (...) {
                outcome.readFailure = std::current_exception();
            }
            return outcome;
        },
        [this, sql, grantee, done = std::move(done)](Outcome<ChangeRead>& operation) {
            ChangeRead& outcome = *operation.value; // the work catches every failure
            if (outcome.refused) {
                try {
                    std::rethrow_exception(outcome.refused);
                } catch (const std::exception& failure) {
                    session_.host().noteRefused(sql, failure);
                } catch (...) {
                }
            } else {
                session_.host().noteSent({sql});
            }
            session_.noteFailure(outcome.readFailure);
            if (outcome.roles)
                apply(grantee, std::move(*outcome.roles));
            else if (!outcome.refused)
                clear(); // the change went through: what was shown before is no longer so
            // Refused and not read either: roles() keeps what was shown before the change.
            done(outcome.refused ? outcome.refused : outcome.readFailure);
        });
}

} // namespace kestrel::session
