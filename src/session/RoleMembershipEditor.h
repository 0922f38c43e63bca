#pragma once

#include "db/Query.h"
#include "editor/RoleMembership.h"

#include <QString>
#include <QStringList>
#include <memory>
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

private:
    // Sends `sql` through the session's host, then reads the memberships again (see setMember).
    void change(const QString& sql);
    void readGrantee(const editor::Grantee& grantee);
    std::vector<editor::RoleMembership> readRoles(const editor::Grantee& grantee);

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
