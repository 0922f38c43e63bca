#include "session/RoleMembershipEditor.h"

#include "core/Error.h"
#include "session/Session.h"

#include <algorithm>

namespace kestrel::session {

void RoleMembershipEditor::clear() {
    subject_ = Subject::None;
    grantee_.clear();
    granteeOf_ = {};
    reason_.clear();
    roles_.clear();
}

void RoleMembershipEditor::read(const QString& userText) {
    clear();
    if (!session_.dbMain.connected())
        return;
    try {
        session_.host.granteeNameOf(userText);
    } catch (const Error& error) {
        subject_ = Subject::Unnamed;
        reason_ = error.message();
        return;
    }
    const editor::Grantee grantee =
        userText == session_.granteeText() ? session_.grantee() : session_.granteeOf(userText);
    if (!editor::takesRoleMembership(grantee.kind)) {
        subject_ = Subject::Code;
        grantee_ = grantee.name;
        granteeOf_ = grantee;
        return;
    }
    readGrantee(grantee);
}

void RoleMembershipEditor::readGrantee(const editor::Grantee& granteeOf) {
    std::vector<editor::RoleMembership> roles = readRoles(granteeOf);
    const QString& grantee = granteeOf.name;
    const bool isRole = granteeOf.kind == editor::GranteeKind::Role;
    grantee_ = grantee;
    granteeOf_ = granteeOf;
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

std::vector<editor::RoleMembership>
RoleMembershipEditor::readRoles(const editor::Grantee& grantee) {
    if (auto read = grantee.kind == session_.grantee().kind
                        ? session_.takeRoleMemberships(grantee.name)
                        : std::nullopt)
        return std::move(*read);
    const std::pair<int, int> wanted{session_.dialect(), session_.odsMajorVersion()};
    if (!query_ || queryFor_ != wanted) {
        query_ = std::make_unique<db::Query>(session_.dbMain, session_.trMain);
        editor::setUpRoleMembershipsQuery(*query_, wanted.first, wanted.second);
        queryFor_ = wanted;
    }
    return editor::readRoleMemberships(*query_, grantee);
}

void RoleMembershipEditor::setMember(int index, bool member) {
    const editor::RoleMembership& role = roles_.at(size_t(index));
    if (role.member == member)
        return;
    change(editor::roleMembershipStatement(member, role.role, granteeOf_, session_.dialect()));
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

void RoleMembershipEditor::change(const QString& sql) {
    const editor::Grantee grantee = granteeOf_;
    session_.noteMembershipsChanged();
    try {
        session_.host.execStatement(sql);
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

} // namespace kestrel::session
