#pragma once

#include "db/Query.h"
#include "editor/RoleMembership.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kestrel::session {

class Session;

// The role memberships of one grantee in the session's working database, with no display:
// what the server holds, read in the working transaction, and the statements that change it,
// sent through the session's statement host (so they are part of the work its commit keeps or
// loses). Every change is followed by a new reading, so roles() is what the server holds.
class RoleMembershipEditor {
public:
    // Whom the memberships are for.
    enum class Subject {
        None,    // no connection (or nothing read yet): no roles
        Grantee, // a user (or PUBLIC, or any name that is no role), or from ODS 13 a role:
                 // roles() and setMember
        Role,    // up to ODS 12, the name is a role: memberships are for users, none shown
        Unnamed, // no statement can name the text (dialect 1): reason() says why; no roles
        Code,    // a procedure, function, package, trigger or view: roles are not granted to
                 // those; no roles
    };

    // `session` must outlive the editor.
    explicit RoleMembershipEditor(Session& session) : session_(session) {}

    // Reads the memberships of the grantee that `userText` stands for (the host's
    // granteeNameOf; of the kind the rows were read for when it is their text, else
    // Session::granteeOf), in the working transaction; a grantee of a kind that takes no roles
    // is Subject Code: the role list the session read with the rows
    // for that grantee when it hands it over (Session::takeRoleMemberships), else with a query
    // of its own. Subject None when dbMain is not connected. A failing reading leaves Subject
    // None and throws its Error.
    void read(const QString& userText);
    // read() as an operation the window does not wait for: whom the text names is found at
    // once, and so is a role list the session hands over; else the list's query runs on the
    // client library's thread and the memberships are taken on `receiver`'s thread, where `done`
    // then gets the failure (null for none; Subject None after one), unless `receiver` is gone
    // by then. Returns true when the reading went out (Subject None until `done`); false when it
    // was made at once (`done` is not called, and nothing failed). Nothing else may use the
    // editor meanwhile.
    bool readThen(QObject* receiver, const QString& userText,
                  std::function<void(std::exception_ptr)> done);
    // Forgets what was read: Subject None.
    void clear();

    Subject subject() const { return subject_; }
    // The server name the memberships are for (Grantee and Role), else empty.
    const QString& grantee() const { return grantee_; }
    // That grantee of its kind (Grantee, Role and Code).
    const editor::Grantee& granteeOfKind() const { return granteeOf_; }
    // Unnamed: why no statement can name the text.
    const QString& reason() const { return reason_; }
    // Grantee: every role of the database, sorted by name, with the grantee's membership.
    // Otherwise empty.
    const std::vector<editor::RoleMembership>& roles() const { return roles_; }

    // Grants (`member`) or revokes roles()[index] to or from grantee(), unless the membership
    // already is so, then reads the memberships again. Expects Subject Grantee and 0 <= index <
    // roles().size(). A refused statement is followed by a new reading too (when that also
    // fails, roles() stays as it was), then its Error is thrown; a reading that fails after the
    // statement went through leaves Subject None and throws. Revoking ends every
    // membership record the login granted; one granted by another user stays, and the server
    // refuses the statement when it is the only one.
    void setMember(int index, bool member);
    // Whether roles can be granted to roles (ODS 13 and later): a role is then a Grantee, its
    // roles() every other role.
    bool rolesForRoles() const;
    // Whether memberships can be default roles in the working database (ODS 13 and later).
    bool defaultRoles() const;
    // Makes the membership in roles()[index] a default role or a plain one, keeping the
    // membership and its admin option (editor::defaultRoleStatement), unless it already is so,
    // then reads the memberships again, as setMember does. Expects Subject Grantee; sends
    // nothing for a role the grantee is no member of, or without defaultRoles().
    void setDefault(int index, bool makeDefault);
    // setMember and setDefault as operations the window does not wait for: the statement and
    // the new reading run on the client library's thread as one operation; the host hears of the
    // statement and roles() changes as setMember says on `receiver`'s thread, where `done` then
    // gets the failure (the statement's refusal, else the reading's; null for none), unless
    // `receiver` is gone by then. Returns false when there is nothing to send (`done` is not
    // called). Nothing else may read or send through the session meanwhile.
    bool setMemberThen(QObject* receiver, int index, bool member,
                       std::function<void(std::exception_ptr)> done);
    bool setDefaultThen(QObject* receiver, int index, bool makeDefault,
                        std::function<void(std::exception_ptr)> done);

private:
    // Sends `sql` through the session's host, then reads the memberships again (see setMember).
    void change(const QString& sql);
    // change() as an operation (setMemberThen).
    void changeThen(QObject* receiver, const QString& sql,
                    std::function<void(std::exception_ptr)> done);
    // The start of a reading: whom `userText` names, found with no call to the server; the
    // grantee whose memberships are to be read, or none when the subject needs none (set then).
    std::optional<editor::Grantee> start(const QString& userText);
    void readGrantee(const editor::Grantee& grantee);
    // Shows `roles` as the memberships of `grantee`.
    void apply(const editor::Grantee& grantee, std::vector<editor::RoleMembership> roles);
    // The role list the session read with the rows for `grantee`, when it hands it over.
    std::optional<std::vector<editor::RoleMembership>> takeRoles(const editor::Grantee& grantee);
    // The role list's query, made again when the dialect or ODS changed.
    db::Query& query();

    Session& session_;
    // The role list's query, kept for the dialect and ODS it was set up for.
    std::unique_ptr<db::Query> query_;
    std::pair<int, int> queryFor_{0, 0};
    Subject subject_ = Subject::None;
    QString grantee_;
    editor::Grantee granteeOf_; // grantee_ of its kind
    QString reason_;
    std::vector<editor::RoleMembership> roles_;
};

} // namespace kestrel::session
